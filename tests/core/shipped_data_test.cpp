// The data files shipped as resources: the port list, the sea route graph and
// the world outline, read the way the program reads them.

#include "core/utils/json.h"
#include "shared/ports/port_aliases.h"
#include "shared/ports/port_catalog.h"
#include "shared/ports/port_search.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace tw;
using namespace tw::test;

namespace {

Json readResource(const char* name) {
  QFile file(QStringLiteral(":/assets/tools/sea_distance/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "resource missing: " << name;
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  std::optional<Json> doc = tryParseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!doc) ADD_FAILURE() << "not JSON: " << name;
  return doc ? *doc : Json();
}

class ShippedPorts : public TidewickTest {
 protected:
  static void SetUpTestSuite() {
    PortCatalog catalog;  // the shipped list
    ports_ = new QList<Port>(awaitTask(catalog.load()));
  }
  static void TearDownTestSuite() {
    delete ports_;
    ports_ = nullptr;
  }
  static QList<Port>* ports_;
};

QList<Port>* ShippedPorts::ports_ = nullptr;

TEST_F(ShippedPorts, LoadsWithUniqueCodesAndEveryAliasTarget) {
  ASSERT_GT(ports_->size(), 1000);
  QSet<QString> codes;
  for (const Port& p : *ports_) {
    EXPECT_FALSE(codes.contains(p.code)) << p.code.toStdString();
    codes.insert(p.code);
    EXPECT_FALSE(p.name.trimmed().isEmpty());
    EXPECT_LE(std::abs(p.lat), 90.0);
    EXPECT_LE(std::abs(p.lon), 180.0);
  }
  for (const PortAlias& alias : portAliases()) {
    EXPECT_TRUE(codes.contains(alias.code)) << alias.code.toStdString();
  }
}

TEST_F(ShippedPorts, FindsMajorPortsByNameAndByCode) {
  struct Case {
    const char* code;
    const char* name;
    const char* country;
  };
  const Case cases[] = {
      {"NLRTM", "Rotterdam", "Netherlands"},
      {"SGSIN", "Singapore", "Singapore"},
      {"BRSSZ", "Santos", "Brazil"},
      {"WPI28370", "Saint Petersburg", "Russian Federation"},
  };
  for (const Case& c : cases) {
    const QString code = QString::fromLatin1(c.code);
    auto findIn = [&](const QList<Port>& found) -> const Port* {
      for (const Port& p : found) {
        if (p.code == code) return &p;
      }
      return nullptr;
    };
    const QList<Port> nameResults = searchPorts(QString::fromLatin1(c.name), *ports_);
    const Port* byName = findIn(nameResults);
    ASSERT_NE(byName, nullptr) << c.name;
    EXPECT_EQ(byName->name, QString::fromLatin1(c.name));
    EXPECT_EQ(byName->country, QString::fromLatin1(c.country));
    const QList<Port> codeResults = searchPorts(code.toLower(), *ports_);
    EXPECT_NE(findIn(codeResults), nullptr) << c.code;
  }
  // Old names through the alias table.
  EXPECT_EQ(searchPorts(QStringLiteral("st p"), *ports_).value(0).code, QStringLiteral("WPI28370"));
  const QList<Port> leghorn = searchPorts(QStringLiteral("leghorn"), *ports_);
  ASSERT_FALSE(leghorn.isEmpty());
  EXPECT_EQ(leghorn[0].code, QStringLiteral("ITLIV"));
}

// --- route graph -----------------------------------------------------------

struct GraphView {
  std::vector<std::string> ids;
  std::vector<double> lat, lon;
  struct Edge {
    int a, b;
    std::string tag;
  };
  std::vector<Edge> edges;
};

// Nodes reachable from `from` over edges whose tag is not in `skip`.
std::vector<bool> reachable(const GraphView& g, int from, const std::set<std::string>& skip) {
  std::vector<std::vector<int>> adj(g.ids.size());
  for (const auto& e : g.edges) {
    if (!e.tag.empty() && skip.count(e.tag)) continue;
    adj[size_t(e.a)].push_back(e.b);
    adj[size_t(e.b)].push_back(e.a);
  }
  std::vector<bool> seen(g.ids.size(), false);
  std::vector<int> stack{from};
  seen[size_t(from)] = true;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int v : adj[size_t(u)]) {
      if (!seen[size_t(v)]) {
        seen[size_t(v)] = true;
        stack.push_back(v);
      }
    }
  }
  return seen;
}

// The node a port attaches to: least squared difference in plain degrees,
// the first in file order on a tie.
int snap(const GraphView& g, double lat, double lon) {
  int best = -1;
  double bestD = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < g.ids.size(); ++i) {
    const double d = (g.lon[i] - lon) * (g.lon[i] - lon) + (g.lat[i] - lat) * (g.lat[i] - lat);
    if (d < bestD) {
      bestD = d;
      best = int(i);
    }
  }
  return best;
}

TEST(ShippedGraph, ParsesAndMeetsTheGraphRules) {
  const Json doc = readResource("searoute.json");
  ASSERT_TRUE(doc.is_object());
  ASSERT_TRUE(doc.contains("nodes") && doc["nodes"].is_array());
  ASSERT_TRUE(doc.contains("edges") && doc["edges"].is_array());

  GraphView g;
  QHash<QString, int> index;
  std::map<std::string, std::string> namedTypes;
  for (const Json& n : doc["nodes"]) {
    ASSERT_TRUE(n.is_object());
    ASSERT_TRUE(n.contains("id") && n["id"].is_string());
    ASSERT_TRUE(n.contains("lat") && n["lat"].is_number());
    ASSERT_TRUE(n.contains("lon") && n["lon"].is_number());
    ASSERT_TRUE(n.contains("type") && n["type"].is_string());
    const std::string id = n["id"];
    const std::string type = n["type"];
    const double lat = n["lat"], lon = n["lon"];
    EXPECT_LE(std::abs(lat), 90.0) << id;
    EXPECT_LE(std::abs(lon), 180.0) << id;
    ASSERT_FALSE(index.contains(QString::fromStdString(id))) << "repeated id " << id;
    index.insert(QString::fromStdString(id), int(g.ids.size()));
    g.ids.push_back(id);
    g.lat.push_back(lat);
    g.lon.push_back(lon);
    if (n.contains("name")) {
      ASSERT_TRUE(n["name"].is_string()) << id;
      namedTypes[n["name"]] = type;
    }
    // A node drawn on the map carries its name.
    if (type == "canal" || type == "cape") {
      EXPECT_TRUE(n.contains("name")) << id;
    }
  }
  ASSERT_GT(g.ids.size(), 1000u);

  const std::set<std::string> knownTags{"suez", "panama", "south_africa", "chili", "northwest", "bering"};
  std::set<std::string> tagsSeen;
  for (const Json& e : doc["edges"]) {
    ASSERT_TRUE(e.is_object());
    ASSERT_TRUE(e.contains("a") && e["a"].is_string());
    ASSERT_TRUE(e.contains("b") && e["b"].is_string());
    const QString a = QString::fromStdString(e["a"].get<std::string>());
    const QString b = QString::fromStdString(e["b"].get<std::string>());
    ASSERT_TRUE(index.contains(a) && index.contains(b)) << "unknown node in edge " << a.toStdString();
    std::string tag;
    if (e.contains("canal") && !e["canal"].is_null()) {
      ASSERT_TRUE(e["canal"].is_string());
      tag = e["canal"];
      EXPECT_TRUE(knownTags.count(tag)) << tag;
      tagsSeen.insert(tag);
    }
    g.edges.push_back({index.value(a), index.value(b), tag});
  }
  EXPECT_EQ(tagsSeen, knownTags);

  const std::map<std::string, std::string> expectedNamed{
      {"Suez Canal (north)", "canal"},     {"Suez Canal (south)", "canal"}, {"Panama Canal (Atlantic)", "canal"},
      {"Panama Canal (Pacific)", "canal"}, {"Cape of Good Hope", "cape"},   {"Cape Horn", "cape"}};
  EXPECT_EQ(namedTypes, expectedNamed);

  // One connected network.
  const std::vector<bool> all = reachable(g, 0, {});
  EXPECT_EQ(std::count(all.begin(), all.end(), true), long(g.ids.size()));

  // Major ports stay connected without the passages that are never used, and
  // also without Suez or without Panama.
  struct Place {
    const char* name;
    double lat, lon;
  };
  const Place places[] = {{"Rotterdam", 51.92, 4.5},       {"Singapore", 1.2801, 103.8509},
                          {"Santos", -23.95, -46.33},      {"New York", 40.7, -74.0},
                          {"Shanghai", 31.2304, 121.4737}, {"Saint Petersburg", 59.88, 30.21}};
  for (const std::set<std::string>& skip : std::vector<std::set<std::string>>{
           {"northwest", "bering"}, {"northwest", "bering", "suez"}, {"northwest", "bering", "panama"}}) {
    const std::vector<bool> seen = reachable(g, snap(g, places[0].lat, places[0].lon), skip);
    for (const Place& p : places) {
      EXPECT_TRUE(seen[size_t(snap(g, p.lat, p.lon))]) << p.name << " cut off when skipping " << skip.size();
    }
  }
}

// --- world outline ---------------------------------------------------------

bool insideRing(double x, double y, const Json& ring) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

TEST(ShippedOutline, EveryCountryHasShapeNameAndALabelInsideIt) {
  const Json doc = readResource("world-110m.geo.json");
  ASSERT_TRUE(doc.is_object());
  ASSERT_TRUE(doc.contains("features") && doc["features"].is_array());
  ASSERT_GT(doc["features"].size(), 150u);

  std::set<std::string> names;
  for (const Json& f : doc["features"]) {
    ASSERT_TRUE(f.is_object());
    ASSERT_TRUE(f.contains("properties") && f["properties"].is_object());
    const Json& props = f["properties"];
    ASSERT_TRUE(props.contains("name") && props["name"].is_string());
    const std::string name = props["name"];
    EXPECT_FALSE(name.empty());
    names.insert(name);
    ASSERT_TRUE(props.contains("label") && props["label"].is_array() && props["label"].size() >= 2) << name;
    ASSERT_TRUE(props["label"][0].is_number() && props["label"][1].is_number()) << name;

    ASSERT_TRUE(f.contains("geometry") && f["geometry"].is_object()) << name;
    const Json& geom = f["geometry"];
    const std::string type = geom.value("type", "");
    ASSERT_TRUE(type == "Polygon" || type == "MultiPolygon") << name;
    ASSERT_TRUE(geom.contains("coordinates") && geom["coordinates"].is_array()) << name;
    const Json polygons = type == "Polygon" ? Json::array({geom["coordinates"]}) : geom["coordinates"];
    ASSERT_FALSE(polygons.empty()) << name;

    bool labelInside = false;
    const double lx = props["label"][0], ly = props["label"][1];
    for (const Json& rings : polygons) {
      ASSERT_TRUE(rings.is_array() && !rings.empty()) << name;
      for (const Json& ring : rings) {
        ASSERT_TRUE(ring.is_array() && ring.size() >= 4) << name;
        EXPECT_EQ(ring.front(), ring.back()) << name << ": ring not closed";
        for (const Json& pos : ring) {
          ASSERT_TRUE(pos.is_array() && pos.size() >= 2 && pos[0].is_number() && pos[1].is_number()) << name;
          EXPECT_LE(std::abs(pos[0].get<double>()), 180.0) << name;
          EXPECT_LE(std::abs(pos[1].get<double>()), 90.0) << name;
        }
      }
      bool inHole = false;
      for (size_t h = 1; h < rings.size(); ++h) inHole = inHole || insideRing(lx, ly, rings[h]);
      labelInside = labelInside || (insideRing(lx, ly, rings[0]) && !inHole);
    }
    EXPECT_TRUE(labelInside) << name << " label outside its shape";
  }
  for (const char* expected : {"Netherlands", "Brazil", "Russia", "Antarctica", "Fiji"}) {
    EXPECT_TRUE(names.count(expected)) << expected;
  }
}

TEST(ShippedLicences, NoticesAreEmbedded) {
  for (const char* name : {"SEAROUTE_LICENCE.txt", "PORTS_LICENCE.txt", "WORLD_LICENCE.txt"}) {
    QFile file(QStringLiteral(":/assets/tools/sea_distance/") + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    EXPECT_GT(file.size(), 500) << name;
  }
  QFile searoute(QStringLiteral(":/assets/tools/sea_distance/SEAROUTE_LICENCE.txt"));
  ASSERT_TRUE(searoute.open(QIODevice::ReadOnly));
  const QByteArray text = searoute.readAll();
  EXPECT_TRUE(text.contains("MIT License"));
  EXPECT_TRUE(text.contains("Eurostat"));
}

}  // namespace
