// The sea distance tool's controller: loading, the result rules in their
// order (same port, options, the via route, the no-route messages), the
// voyage figures and their formats, on a small graph of known distances.

#include "modules/tools/sea_distance/screens/sea_distance_controller.h"
#include "shared/ports/port_catalog.h"
#include "test_env.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tw;
using namespace tw::sea_distance;
using namespace tw::test;

namespace {

// Two sea lanes: Europe to Asia through the Suez Canal or round the Cape; an
// equatorial pair of nodes 250 NM apart; an island with no edge.
const char* kGraph = R"json({
  "nodes": [
    {"id": "north", "lat": 50, "lon": 0, "type": "waypoint", "name": "North Sea (entrance)"
},
    {"id": "suezN", "lat": 31, "lon": 32, "type": "canal", "name": "Suez Canal (north)"},
    {"id": "suezS", "lat": 29, "lon": 32.5, "type": "canal", "name": "Suez Canal (south)"},
    {"id": "ocean", "lat": 5, "lon": 80, "type": "waypoint"},
    {"id": "cape", "lat": -35, "lon": 20, "type": "cape", "name": "Cape of Good Hope"},
    {"id": "e1", "lat": 0, "lon": 100, "type": "waypoint", "name": "East (A)"},
    {"id": "e2", "lat": 0, "lon": 104.163858787049251, "type": "waypoint", "name": "East (B)"},
    {"id": "island", "lat": 60, "lon": -150, "type": "waypoint", "name": "Island"}
  ],
  "edges": [
    {"a": "north", "b": "suezN"},
    {"a": "suezN", "b": "suezS", "canal": "suez"},
    {"a": "suezS", "b": "ocean"},
    {"a": "north", "b": "cape"},
    {"a": "cape", "b": "ocean", "canal": "south_africa"},
    {"a": "e1", "b": "e2"}
  ]
})json";

Port port(const char* code, const char* name, double lat, double lon) {
  return Port{QString::fromLatin1(code), QString::fromLatin1(name), QStringLiteral("Land"), lat, lon};
}

const Port kRotterdam = port("NLRTM", "Rotterdam", 51, 1);
const Port kSingapore = port("SGSIN", "Singapore", 6, 80);
const Port kFelixstowe = port("GBFXT", "Felixstowe", 50.2, 0.2);
const Port kIsland = port("XXISL", "Island Harbour", 60, -150);
const Port kEastA = port("EAAAA", "East A", 0, 100);
const Port kEastB = port("EABBB", "East B", 0, 104.163858787049251);

SeaDistanceController::Sources sources(QList<Port> ports = {kSingapore, kRotterdam, kFelixstowe, kIsland}) {
  return {[ports]() -> QCoro::Task<QList<Port>> { co_return ports; }, []() { return QByteArray(kGraph); },
          []() { return QByteArray(R"({"type": "FeatureCollection", "features": []})"); }};
}

class SeaDistanceControllerTest : public TidewickTest {
 protected:
  void settle(SeaDistanceController& c) {
    ASSERT_TRUE(waitUntil([&c]() { return c.loadState() != SeaDistanceController::LoadState::loading; }));
  }

  QStringList values(const SeaDistanceController::Voyage& voyage) {
    QStringList out;
    for (const auto& line : voyage.lines) out.append(line.label + QStringLiteral(": ") + line.value);
    return out;
  }
};

}  // namespace

TEST_F(SeaDistanceControllerTest, LoadsSortedPortsAndGivesTheMessagesInOrder) {
  SeaDistanceController c(sources());
  EXPECT_EQ(c.message(), "Loading route data...");
  settle(c);
  ASSERT_TRUE(c.isLoaded());
  ASSERT_EQ(c.ports().size(), 4);
  EXPECT_EQ(c.ports()[0].name, "Felixstowe");
  EXPECT_EQ(c.ports()[3].name, "Singapore");
  EXPECT_TRUE(c.land());
  EXPECT_EQ(c.message(), "Choose a From and a To port to estimate the sea distance.");

  c.setFrom(kRotterdam);
  EXPECT_TRUE(c.canSwap());
  // Same code, also from another entry of the list.
  c.setTo(port("NLRTM", "Rotterdam Europoort", 51.9, 4));
  EXPECT_EQ(c.message(), "From and To are the same port - choose two different ports.");
  EXPECT_FALSE(c.activeRoute());
  // With a via port the voyage is routed out and back.
  c.setVia(kSingapore);
  ASSERT_TRUE(c.activeRoute());
  EXPECT_EQ(c.activeRoute()->label, "via Singapore");

  c.clearVia();
  c.setTo(kIsland);
  EXPECT_EQ(c.message(), "No sea route found between these ports.");
  EXPECT_TRUE(c.options().empty());
}

TEST_F(SeaDistanceControllerTest, APortListThatIsAnObjectEndsInTheFailedState) {
  PortCatalog catalog(QStringLiteral("ports.json"), [](const QString&) { return QByteArray("{\"ports\": []}"); });
  SeaDistanceController::Sources broken = sources();
  broken.ports = [&catalog]() { return catalog.load(); };
  SeaDistanceController c(broken);
  settle(c);
  EXPECT_EQ(c.loadState(), SeaDistanceController::LoadState::failed);
  c.setFrom(kRotterdam);
  c.setTo(kSingapore);
  EXPECT_EQ(c.message(), "Could not load the routing data. Please reopen the tool.");

  SeaDistanceController::Sources badGraph = sources();
  badGraph.graphText = []() -> QByteArray { return "[1, 2]"; };
  SeaDistanceController graph(badGraph);
  settle(graph);
  EXPECT_EQ(graph.loadState(), SeaDistanceController::LoadState::failed);

  SeaDistanceController::Sources unreadable = sources();
  unreadable.outlineText = []() -> QByteArray { throw std::runtime_error("cannot read"); };
  SeaDistanceController outline(unreadable);
  settle(outline);
  EXPECT_EQ(outline.loadState(), SeaDistanceController::LoadState::failed);
}

TEST_F(SeaDistanceControllerTest, AlternativesSwitchTheRouteAndANewPortReturnsToTheFirst) {
  SeaDistanceController c(sources());
  settle(c);
  c.setFrom(kRotterdam);
  c.setTo(kSingapore);
  ASSERT_EQ(c.options().size(), 2u);
  ASSERT_TRUE(c.activeRoute());
  EXPECT_EQ(c.activeRoute()->label, "via Suez");
  EXPECT_EQ(c.canalsText(), QStringLiteral("Suez Canal"));
  // Parenthesised endings go, repeats are skipped, unnamed waypoints vanish.
  EXPECT_EQ(c.routeDescription(), "Rotterdam -> North Sea -> Suez Canal -> Singapore");
  const QStringList labels = c.alternativeLabels();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_TRUE(labels[0].startsWith("via Suez - ")) << labels[0].toStdString();
  EXPECT_TRUE(labels[1].startsWith("via Cape of Good Hope - ")) << labels[1].toStdString();
  EXPECT_TRUE(labels[1].endsWith(" d"));
  const QString suezDistance = c.distanceText();

  c.select(1);
  EXPECT_EQ(c.shownOption(), 1);
  EXPECT_EQ(c.activeRoute()->label, "via Cape of Good Hope");
  EXPECT_FALSE(c.canalsText());
  EXPECT_NE(c.distanceText(), suezDistance);
  EXPECT_EQ(c.mapPoints()[2].kind, "cape");
  // Parameters keep the choice; a port picked goes back to the first.
  c.setSpeedText(QStringLiteral("12"));
  EXPECT_EQ(c.shownOption(), 1);
  c.setSpeedText(QString());
  EXPECT_FALSE(c.alternativeLabels()[0].endsWith(" d"));
  c.setFrom(kFelixstowe);
  EXPECT_EQ(c.shownOption(), 0);
  EXPECT_EQ(c.activeRoute()->label, "via Suez");
  c.select(5);  // held within the options
  EXPECT_EQ(c.shownOption(), 1);
  c.swap();
  EXPECT_EQ(c.from()->code, "SGSIN");
  EXPECT_EQ(c.selected(), 0);
}

TEST_F(SeaDistanceControllerTest, PortsOnOneNodeGiveADirectRouteOfNoMiles) {
  SeaDistanceController c(sources());
  settle(c);
  c.setFrom(kRotterdam);
  c.setTo(kFelixstowe);
  ASSERT_TRUE(c.activeRoute());
  EXPECT_EQ(c.activeRoute()->totalNm, 0);
  EXPECT_EQ(c.activeRoute()->label, "Direct");
  EXPECT_EQ(c.distanceText(), "0 NM");
  EXPECT_EQ(c.routeDescription(), "Rotterdam -> Felixstowe");
  EXPECT_EQ(c.voyage().lines[0].value, "00:00");
}

TEST_F(SeaDistanceControllerTest, TheViaRouteListsTheViaPortOnceAndMergesTheCanals) {
  SeaDistanceController c(sources());
  settle(c);
  c.setFrom(kRotterdam);
  c.setTo(kFelixstowe);
  c.setVia(kSingapore);
  ASSERT_TRUE(c.activeRoute());
  const auto& nodes = c.activeRoute()->nodes;
  EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const RouteNode& n) { return n.id == "SGSIN"; }), 1);
  EXPECT_EQ(c.activeRoute()->majorCanals, std::vector<std::string>{"suez"});
  EXPECT_EQ(c.canalsText(), QStringLiteral("Suez Canal"));
  EXPECT_TRUE(c.options().empty());
  EXPECT_TRUE(c.alternativeLabels().isEmpty());

  // A via leg without a route: the via message and nothing for the map.
  c.setVia(kIsland);
  EXPECT_FALSE(c.activeRoute());
  EXPECT_EQ(c.message(), "No sea route found via Island Harbour.");
  EXPECT_TRUE(c.mapPoints().empty());
}

TEST_F(SeaDistanceControllerTest, TheVoyageOf250MilesAt10Knots) {
  SeaDistanceController c(sources({kEastA, kEastB}));
  settle(c);
  c.setFrom(kEastA);
  c.setTo(kEastB);
  ASSERT_TRUE(c.activeRoute());
  EXPECT_EQ(c.activeRoute()->totalNm, 250);
  c.setSpeedText(QStringLiteral("10"));
  c.setConsumptionText(QStringLiteral("20"));
  c.setDeparture(SeaDistanceController::departureAt(QDate(2024, 1, 1), QTime(8, 0)));
  EXPECT_EQ(values(c.voyage()), (QStringList{"Steaming time: 1 d 01:00", "Sea days (incl. 5% margin): 1.1 d",
                                             "ETA: Tue 2 Jan 2024, 10:15", "Estimated fuel: 22 MT"}));
  // An empty margin counts as 0; 2.5 keeps its decimal.
  c.setMarginText(QString());
  EXPECT_EQ(c.voyage().lines[1].label, "Sea days (incl. 0% margin)");
  c.setMarginText(QStringLiteral("2.5"));
  EXPECT_EQ(c.voyage().lines[1].label, "Sea days (incl. 2.5% margin)");
  // A comma is a thousands separator; 12.5.1 is no speed; nor is 0.
  c.setSpeedText(QStringLiteral("1,000"));
  EXPECT_EQ(c.voyage().lines[0].value, "00:15");
  for (const char* text : {"12.5.1", "0", ""}) {
    c.setSpeedText(QString::fromLatin1(text));
    EXPECT_FALSE(c.voyage().hasSpeed) << text;
    EXPECT_TRUE(c.voyage().lines.isEmpty());
  }
  c.setSpeedText(QStringLiteral("10"));
  c.setConsumptionText(QStringLiteral("x"));
  c.setDeparture(std::nullopt);
  EXPECT_EQ(c.voyage().lines.size(), 2);
}

TEST_F(SeaDistanceControllerTest, FormatsStayEnglishUnderAnotherLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(SeaDistanceController::fmtDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), "Tue 5 Mar 2024, 09:07");
  EXPECT_EQ(SeaDistanceController::fmt0(11234.5), "11,235");
  EXPECT_EQ(SeaDistanceController::fmt0(-2.5), "-3");
  QLocale::setDefault(before);
  EXPECT_EQ(SeaDistanceController::fmtDuration(29.5), "1 d 05:30");
  EXPECT_EQ(SeaDistanceController::fmtDuration(5.5), "05:30");
  EXPECT_EQ(SeaDistanceController::fmtNum(5), "5");
  EXPECT_EQ(SeaDistanceController::canalName("panama"), "Panama Canal");
  EXPECT_EQ(SeaDistanceController::portText(kRotterdam), "Rotterdam (NLRTM)");
}

TEST_F(SeaDistanceControllerTest, DeparturesFromThePickers) {
  EXPECT_EQ(SeaDistanceController::departureRange(QDate(2026, 12, 16)),
            std::make_pair(QDate(2025, 1, 1), QDate(2031, 1, 1)));
  EXPECT_EQ(SeaDistanceController::departureAt(QDate(2026, 5, 2), std::nullopt),
            QDateTime(QDate(2026, 5, 2), QTime(0, 0)));
  EXPECT_EQ(SeaDistanceController::departureAt(QDate(2026, 5, 2), QTime(7, 45, 30)),
            QDateTime(QDate(2026, 5, 2), QTime(7, 45)));
}
