#pragma once
// Indicative sea routes over a fixed waypoint graph of the world's sea lanes.
// Each port is attached to its nearest graph node, the shortest path between
// the two nodes is found with Dijkstra's algorithm, and the distance, the
// nodes passed, the passage tags met and a short label are reported, with
// alternatives that avoid the Suez or the Panama Canal.
//
// Pure computation: the caller decodes the graph file and hands it to
// buildGraph. Routing is const and works on an immutable graph, so it may run
// on a worker thread while nothing calls buildGraph.
//
// Graph file: {"nodes": [{"id", "lat", "lon", "name"?, "type"}...],
//              "edges": [{"a", "b", "canal"?}...]}. Edges are undirected and
// their length is the great-circle distance between their ends. Tags "suez"
// and "panama" are the major canals; "northwest" and "bering" are never used.

#include "core/utils/json.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw::sea_distance {

// The parts of a port that routing reads.
struct SeaPort {
  std::string code;
  std::string name;
  double lat = 0;  // decimal degrees, north positive
  double lon = 0;  // decimal degrees, east positive
};

struct RouteNode {
  std::string id;
  std::string name;  // empty for an unnamed waypoint
  double lat = 0;
  double lon = 0;
  std::string type;  // "port", "canal", "cape", or any other (a plain waypoint)

  bool operator==(const RouteNode&) const = default;
};

struct SeaEdge {
  std::string a;
  std::string b;
  std::optional<std::string> canal;  // passage tag; none for open sea
  double nm = 0;                     // length in nautical miles
};

// The route graph. Besides the nodes and edges it keeps a dense numbering of
// every id, so that routing works on integers.
class Graph {
 public:
  // A repeated node id in the source keeps the node read last.
  Graph(std::unordered_map<std::string, RouteNode> nodes, std::vector<SeaEdge> edges);

  const std::unordered_map<std::string, RouteNode>& nodes() const { return nodes_; }
  const std::vector<SeaEdge>& edges() const { return edges_; }

 private:
  friend class SeaDistanceEngine;
  int indexOf(const std::string& id) const;

  std::unordered_map<std::string, RouteNode> nodes_;
  std::vector<SeaEdge> edges_;
  // Every id named by a node or an edge, numbered; edge ends by number.
  std::unordered_map<std::string, int> index_;
  std::vector<std::string> ids_;
  std::vector<int> edgeA_;
  std::vector<int> edgeB_;
};

// One step of a route: the shortest edge joining two consecutive path nodes.
struct RouteLeg {
  std::string from;
  std::string to;
  long long nm = 0;  // the edge's length to the nearest whole nautical mile
  std::optional<std::string> canal;
};

struct RouteResult {
  long long totalNm = 0;                 // between the two snapped nodes, whole NM
  std::vector<std::string> nodePath;     // graph node ids, start first
  std::vector<RouteLeg> legs;            // one per consecutive pair of nodePath
  std::vector<std::string> majorCanals;  // "suez" / "panama" in order of first use
  std::vector<std::string> canalTags;    // every tag in order of first use
  std::vector<RouteNode> nodes;          // from port, the path's nodes, to port
  std::optional<std::string> error;      // "no_graph" or "no_route"
};

struct RouteOption {
  std::string label;
  long long totalNm = 0;
  std::vector<RouteLeg> legs;
  std::vector<std::string> majorCanals;
  std::vector<RouteNode> nodes;
  std::optional<std::string> error;  // set when the option stands for a failure
};

// One point of a route for the map.
struct RouteCoord {
  std::string id;
  std::string name;
  double lat = 0;
  double lon = 0;
  std::string kind;  // "port", "canal", "cape" or "waypoint"

  bool operator==(const RouteCoord&) const = default;
};

// A malformed graph file. `field` is the part at fault: "searoute" or "edges".
class SeaEngineError : public std::runtime_error {
 public:
  SeaEngineError(std::string message, std::string field);
  const std::string& message() const noexcept { return message_; }
  const std::string& field() const noexcept { return field_; }

 private:
  std::string message_;
  std::string field_;
};

// Named options of SeaDistanceEngine::route.
struct RouteParams {
  const Graph* graph = nullptr;  // default: the engine's own graph
  std::vector<std::string> disabledCanals{};
};

class SeaDistanceEngine {
 public:
  static constexpr double kEarthRadiusNm = 3440.065;

  // Builds the graph from the decoded file and makes it the engine's graph,
  // replacing the previous one together with the snapping lists. Throws
  // SeaEngineError for missing arrays or an edge naming an unknown node, and
  // nlohmann::json::type_error for a node or edge of the wrong shape; on any
  // failure the engine keeps what it had.
  std::shared_ptr<const Graph> buildGraph(const Json& file);

  // The last built graph, or null.
  const std::shared_ptr<const Graph>& graph() const { return graph_; }

  // Great-circle distance in nautical miles (haversine).
  static double haversineNM(double lat1, double lon1, double lat2, double lon2);

  // Never throws for a missing graph or unreachable ports: `error` says so.
  // Ports are snapped against the last built graph even when another graph
  // is passed.
  RouteResult route(const SeaPort& from, const SeaPort& to, const RouteParams& params = {}) const;

  // The best route, then up to two alternatives avoiding Suez and Panama
  // (each dropped when it fails or repeats an earlier path); a single
  // "No route" option carrying the error when the best route fails.
  std::vector<RouteOption> routeOptions(const SeaPort& from, const SeaPort& to) const;

  static std::string labelOf(const std::vector<std::string>& tags);

  static std::vector<RouteCoord> routeCoordsFromNodes(const std::vector<RouteNode>& nodes);

 private:
  std::string snap(const SeaPort& port) const;

  std::shared_ptr<const Graph> graph_;
  // Nodes in file order (a repeated id appears again), scanned by snapping.
  std::vector<std::string> nodeIds_;
  std::vector<double> nodeLons_;
  std::vector<double> nodeLats_;
};

}  // namespace tw::sea_distance
