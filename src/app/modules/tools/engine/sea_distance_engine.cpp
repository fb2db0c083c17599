#include "modules/tools/engine/sea_distance_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tw::sea_distance {

namespace {

constexpr const char* kNoGraph = "no_graph";
constexpr const char* kNoRoute = "no_route";
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// JSON access in the manner of a dynamic reader: a missing member reads as
// null, and anything of the wrong kind is a type error.
const Json& memberOf(const Json& object, const char* key) {
  static const Json kNull;
  if (!object.is_object()) {
    throw Json::type_error::create(302, std::string("graph entry must be an object, but is ") + object.type_name(),
                                   nullptr);
  }
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::string requiredText(const Json& object, const char* key) {
  const Json& v = memberOf(object, key);
  if (!v.is_string()) {
    throw Json::type_error::create(302, std::string("\"") + key + "\" must be a string, but is " + v.type_name(),
                                   nullptr);
  }
  return v.get<std::string>();
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
  const Json& v = memberOf(object, key);
  if (v.is_null()) return std::nullopt;
  return requiredText(object, key);
}

double requiredNumber(const Json& object, const char* key) {
  const Json& v = memberOf(object, key);
  if (!v.is_number()) {
    throw Json::type_error::create(302, std::string("\"") + key + "\" must be a number, but is " + v.type_name(),
                                   nullptr);
  }
  return v.get<double>();
}

// A JSON value as it reads inside a message: text bare, a missing value "null".
std::string messageText(const Json& v) { return v.is_string() ? v.get<std::string>() : dumpJson(v); }

RouteNode portNode(const SeaPort& port) {
  return RouteNode{port.code.empty() ? "__port__" : port.code, port.name, port.lat, port.lon, "port"};
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void appendOnce(std::vector<std::string>& list, const std::string& value) {
  if (!contains(list, value)) list.push_back(value);
}

std::string pathKey(const std::vector<std::string>& path) {
  std::string key;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) key += '>';
    key += path[i];
  }
  return key;
}

// Adjacency lists in compressed form: the entries of node u are
// entries[offsets[u] .. offsets[u + 1]), in edge file order.
struct Adjacency {
  struct Entry {
    int to;
    double nm;
    int edge;
  };
  std::vector<int> offsets;
  std::vector<Entry> entries;
};

// Min-heap of (priority, node) as an implicit tree over two parallel lists.
// Equal priorities never swap and the left child wins a tie, which fixes the
// order in which equally distant nodes are settled.
class MinHeap {
 public:
  bool empty() const { return ids_.empty(); }

  void push(double priority, int id) {
    priorities_.push_back(priority);
    ids_.push_back(id);
    std::size_t i = ids_.size() - 1;
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!(priorities_[parent] > priorities_[i])) break;
      swap(parent, i);
      i = parent;
    }
  }

  std::pair<double, int> pop() {
    const std::pair<double, int> top{priorities_.front(), ids_.front()};
    priorities_.front() = priorities_.back();
    ids_.front() = ids_.back();
    priorities_.pop_back();
    ids_.pop_back();
    const std::size_t n = ids_.size();
    std::size_t i = 0;
    while (true) {
      const std::size_t left = 2 * i + 1;
      const std::size_t right = left + 1;
      std::size_t chosen = i;
      if (left < n && priorities_[left] < priorities_[chosen]) chosen = left;
      if (right < n && priorities_[right] < priorities_[chosen]) chosen = right;
      if (chosen == i) break;
      swap(chosen, i);
      i = chosen;
    }
    return top;
  }

 private:
  void swap(std::size_t i, std::size_t j) {
    std::swap(priorities_[i], priorities_[j]);
    std::swap(ids_[i], ids_[j]);
  }

  std::vector<double> priorities_;
  std::vector<int> ids_;
};

struct DijkstraResult {
  double distanceNm = 0;
  std::vector<int> path;  // start first
};

// Lazy deletion: a node may sit in the heap several times; stale entries are
// skipped when popped. A path shorter by 1e-9 NM or less does not replace the
// one found first.
std::optional<DijkstraResult> dijkstra(const Adjacency& adj, std::size_t nodeCount, int start, int goal) {
  // An id the graph does not know has no neighbours and cannot be reached.
  if (start < 0 || goal < 0) return std::nullopt;
  std::vector<double> dist(nodeCount, kInfinity);
  std::vector<int> pred(nodeCount, -1);
  dist[start] = 0;
  MinHeap heap;
  heap.push(0, start);
  while (!heap.empty()) {
    const auto [d, u] = heap.pop();
    if (d > dist[u] + 1e-12) continue;
    if (u == goal) break;
    for (int k = adj.offsets[u]; k < adj.offsets[u + 1]; ++k) {
      const Adjacency::Entry& e = adj.entries[k];
      const double nd = d + e.nm;
      if (nd < dist[e.to] - 1e-9) {
        dist[e.to] = nd;
        pred[e.to] = u;
        heap.push(nd, e.to);
      }
    }
  }
  if (!std::isfinite(dist[goal])) return std::nullopt;
  DijkstraResult result;
  result.distanceNm = dist[goal];
  for (int v = goal; v >= 0; v = pred[v]) result.path.push_back(v);
  std::reverse(result.path.begin(), result.path.end());
  return result;
}

RouteOption optionOf(const RouteResult& r, std::string label) {
  return RouteOption{std::move(label), r.totalNm, r.legs, r.majorCanals, r.nodes, std::nullopt};
}

}  // namespace

SeaEngineError::SeaEngineError(std::string message, std::string field)
    : std::runtime_error("SeaEngineError: " + message + " (" + field + ")"),
      message_(std::move(message)),
      field_(std::move(field)) {}

Graph::Graph(std::unordered_map<std::string, RouteNode> nodes, std::vector<SeaEdge> edges)
    : nodes_(std::move(nodes)), edges_(std::move(edges)) {
  index_.reserve(nodes_.size());
  ids_.reserve(nodes_.size());
  const auto number = [this](const std::string& id) {
    const auto [it, added] = index_.try_emplace(id, static_cast<int>(ids_.size()));
    if (added) ids_.push_back(id);
    return it->second;
  };
  for (const auto& entry : nodes_) number(entry.first);
  edgeA_.reserve(edges_.size());
  edgeB_.reserve(edges_.size());
  for (const SeaEdge& e : edges_) {
    edgeA_.push_back(number(e.a));
    edgeB_.push_back(number(e.b));
  }
}

int Graph::indexOf(const std::string& id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? -1 : it->second;
}

std::shared_ptr<const Graph> SeaDistanceEngine::buildGraph(const Json& file) {
  const Json* nodes = nullptr;
  const Json* edges = nullptr;
  if (file.is_object()) {
    const auto n = file.find("nodes");
    const auto e = file.find("edges");
    if (n != file.end()) nodes = &*n;
    if (e != file.end()) edges = &*e;
  }
  if (!nodes || !nodes->is_array() || !edges || !edges->is_array()) {
    throw SeaEngineError("buildGraph: searoute must have nodes[] and edges[]", "searoute");
  }

  std::unordered_map<std::string, RouteNode> byId;
  byId.reserve(nodes->size());
  std::vector<std::string> ids;
  std::vector<double> lons;
  std::vector<double> lats;
  ids.reserve(nodes->size());
  lons.reserve(nodes->size());
  lats.reserve(nodes->size());
  for (const Json& n : *nodes) {
    RouteNode node;
    node.id = requiredText(n, "id");
    node.lat = requiredNumber(n, "lat");
    node.lon = requiredNumber(n, "lon");
    node.name = optionalText(n, "name").value_or(std::string());
    node.type = requiredText(n, "type");
    ids.push_back(node.id);
    lons.push_back(node.lon);
    lats.push_back(node.lat);
    std::string id = node.id;
    byId.insert_or_assign(std::move(id), std::move(node));
  }

  std::vector<SeaEdge> edgeList;
  edgeList.reserve(edges->size());
  for (const Json& e : *edges) {
    const Json& a = memberOf(e, "a");
    const Json& b = memberOf(e, "b");
    const auto na = a.is_string() ? byId.find(a.get_ref<const std::string&>()) : byId.end();
    const auto nb = b.is_string() ? byId.find(b.get_ref<const std::string&>()) : byId.end();
    if (na == byId.end() || nb == byId.end()) {
      throw SeaEngineError("buildGraph: edge references unknown node " + messageText(a) + "/" + messageText(b),
                           "edges");
    }
    SeaEdge edge;
    edge.a = na->first;
    edge.b = nb->first;
    edge.canal = optionalText(e, "canal");
    edge.nm = haversineNM(na->second.lat, na->second.lon, nb->second.lat, nb->second.lon);
    edgeList.push_back(std::move(edge));
  }

  // Nothing is stored until every entry has been read.
  auto graph = std::make_shared<const Graph>(std::move(byId), std::move(edgeList));
  graph_ = graph;
  nodeIds_ = std::move(ids);
  nodeLons_ = std::move(lons);
  nodeLats_ = std::move(lats);
  return graph;
}

double SeaDistanceEngine::haversineNM(double lat1, double lon1, double lat2, double lon2) {
  const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180; };
  const double phi1 = rad(lat1);
  const double phi2 = rad(lat2);
  const double sinHalfDPhi = std::sin(rad(lat2 - lat1) / 2);
  const double sinHalfDLambda = std::sin(rad(lon2 - lon1) / 2);
  const double h = sinHalfDPhi * sinHalfDPhi + std::cos(phi1) * std::cos(phi2) * sinHalfDLambda * sinHalfDLambda;
  return 2 * kEarthRadiusNm * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

// Nearest node by squared plain degree differences (no latitude scaling, no
// wrap at the antimeridian); the first node in file order wins a tie.
std::string SeaDistanceEngine::snap(const SeaPort& port) const {
  double best = kInfinity;
  std::size_t bestIndex = nodeIds_.size();
  for (std::size_t i = 0; i < nodeIds_.size(); ++i) {
    const double dLon = nodeLons_[i] - port.lon;
    const double dLat = nodeLats_[i] - port.lat;
    const double value = dLon * dLon + dLat * dLat;
    if (value < best) {
      best = value;
      bestIndex = i;
    }
  }
  return bestIndex < nodeIds_.size() ? nodeIds_[bestIndex] : std::string();
}

RouteResult SeaDistanceEngine::route(const SeaPort& from, const SeaPort& to, const RouteParams& params) const {
  RouteResult result;
  const Graph* graph = params.graph ? params.graph : graph_.get();
  if (!graph) {
    result.error = kNoGraph;
    return result;
  }

  // Adjacency without the excluded passages, built for this call only.
  std::vector<std::string> disabled{"northwest", "bering"};
  disabled.insert(disabled.end(), params.disabledCanals.begin(), params.disabledCanals.end());
  const std::size_t nodeCount = graph->ids_.size();
  const std::size_t edgeCount = graph->edges_.size();
  std::vector<char> usable(edgeCount);
  Adjacency adj;
  adj.offsets.assign(nodeCount + 1, 0);
  for (std::size_t i = 0; i < edgeCount; ++i) {
    const auto& canal = graph->edges_[i].canal;
    usable[i] = !canal || !contains(disabled, *canal);
    if (!usable[i]) continue;
    ++adj.offsets[graph->edgeA_[i] + 1];
    ++adj.offsets[graph->edgeB_[i] + 1];
  }
  for (std::size_t u = 0; u < nodeCount; ++u) adj.offsets[u + 1] += adj.offsets[u];
  adj.entries.resize(adj.offsets[nodeCount]);
  std::vector<int> fill(adj.offsets.begin(), adj.offsets.end() - 1);
  for (std::size_t i = 0; i < edgeCount; ++i) {
    if (!usable[i]) continue;
    const int a = graph->edgeA_[i];
    const int b = graph->edgeB_[i];
    const double nm = graph->edges_[i].nm;
    adj.entries[fill[a]++] = {b, nm, static_cast<int>(i)};
    adj.entries[fill[b]++] = {a, nm, static_cast<int>(i)};
  }

  const std::string fromId = snap(from);
  const std::string toId = snap(to);
  if (fromId == toId) {
    result.nodePath = {fromId};
    result.nodes = {portNode(from), portNode(to)};
    return result;
  }

  const auto found = dijkstra(adj, nodeCount, graph->indexOf(fromId), graph->indexOf(toId));
  if (!found) {
    result.error = kNoRoute;
    return result;
  }

  const std::vector<int>& path = found->path;
  result.nodePath.reserve(path.size());
  for (int v : path) result.nodePath.push_back(graph->ids_[v]);

  // Each leg stands for the shortest edge joining its two nodes (the first
  // listed among equal lengths); its tag is what the route passes.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Adjacency::Entry* best = nullptr;
    for (int k = adj.offsets[path[i]]; k < adj.offsets[path[i] + 1]; ++k) {
      const Adjacency::Entry& e = adj.entries[k];
      if (e.to == path[i + 1] && (!best || e.nm < best->nm)) best = &e;
    }
    const SeaEdge& edge = graph->edges_[best->edge];
    result.legs.push_back(RouteLeg{result.nodePath[i], result.nodePath[i + 1], std::llround(edge.nm), edge.canal});
    if (edge.canal) {
      appendOnce(result.canalTags, *edge.canal);
      if (*edge.canal == "suez" || *edge.canal == "panama") appendOnce(result.majorCanals, *edge.canal);
    }
  }

  result.nodes.reserve(path.size() + 2);
  result.nodes.push_back(portNode(from));
  for (const std::string& id : result.nodePath) {
    const auto it = graph->nodes_.find(id);
    result.nodes.push_back(it != graph->nodes_.end() ? it->second : RouteNode{id, "", 0, 0, "waypoint"});
  }
  result.nodes.push_back(portNode(to));
  // Between the snapped nodes only; the stretches from the ports are not counted.
  result.totalNm = std::llround(found->distanceNm);
  return result;
}

std::vector<RouteOption> SeaDistanceEngine::routeOptions(const SeaPort& from, const SeaPort& to) const {
  const RouteResult best = route(from, to);
  if (best.error) return {RouteOption{"No route", 0, {}, {}, {}, best.error}};

  std::vector<RouteOption> options{optionOf(best, labelOf(best.canalTags))};
  std::vector<std::string> keys{pathKey(best.nodePath)};
  const auto considerAlt = [&](const std::string& tag) {
    const RouteResult alt = route(from, to, {.disabledCanals = {tag}});
    if (alt.error) return;
    std::string key = pathKey(alt.nodePath);
    if (contains(keys, key)) return;
    keys.push_back(std::move(key));
    options.push_back(optionOf(alt, labelOf(alt.canalTags)));
  };
  if (contains(best.majorCanals, "suez")) considerAlt("suez");
  if (contains(best.majorCanals, "panama")) considerAlt("panama");
  return options;
}

std::string SeaDistanceEngine::labelOf(const std::vector<std::string>& tags) {
  if (contains(tags, "suez")) return "via Suez";
  if (contains(tags, "panama")) return "via Panama";
  if (contains(tags, "south_africa")) return "via Cape of Good Hope";
  if (contains(tags, "chili")) return "via Cape Horn";
  return "Direct";
}

std::vector<RouteCoord> SeaDistanceEngine::routeCoordsFromNodes(const std::vector<RouteNode>& nodes) {
  std::vector<RouteCoord> coords;
  coords.reserve(nodes.size());
  for (const RouteNode& n : nodes) {
    const bool drawn = n.type == "port" || n.type == "canal" || n.type == "cape";
    coords.push_back(RouteCoord{n.id, n.name, n.lat, n.lon, drawn ? n.type : "waypoint"});
  }
  return coords;
}

}  // namespace tw::sea_distance
