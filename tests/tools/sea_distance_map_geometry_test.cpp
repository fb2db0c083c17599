// The map's geometry and camera: densifying and unwrapping the route line,
// the land and country names read from an outline, the route's dots and
// labels, and the camera's clamps and framing.

#include "modules/tools/sea_distance/land_check.h"
#include "modules/tools/sea_distance/map_camera.h"
#include "modules/tools/sea_distance/map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tw::sea_distance;
using tw::Json;

namespace {

// Nautical miles in one degree of arc, roughly 60. Along the equator a degree of longitude is a
// full degree of arc, so dividing a leg's length by this gives its longitude difference directly.
constexpr double kNmPerDegreeOfArc = kNmPerRadian * std::numbers::pi / 180;

// Throws on text that is not JSON. The tests on refused outlines call this outside their
// EXPECT_THROW, so a typing slip in a fixture shows up as an error and is not counted as a
// refusal.
Json parsed(const char* text) {
  auto json = tw::tryParseJson(text);
  if (!json) throw std::invalid_argument(std::string("fixture is not JSON: ") + text);
  return *json;
}

// A rectangle polygon's coordinates from lon0..lon1 and lat0..lat1.
Json box(double lon0, double lat0, double lon1, double lat1) {
  // The ring is closed: its fifth position repeats the first. The outermost array is the list of
  // rings, here an outer ring without holes, and each position holds longitude before latitude.
  return Json::array({Json::array({Json::array({lon0, lat0}), Json::array({lon1, lat0}), Json::array({lon1, lat1}),
                                   Json::array({lon0, lat1}), Json::array({lon0, lat0})})});
}

// The label is a parameter so that a test can pass one with too few numbers; the default is a
// usable [lon, lat] pair.
Json country(const std::string& name, Json geometry, Json label = Json::array({1.0, 1.0})) {
  return Json{{"type", "Feature"},
              {"properties", Json{{"name", name}, {"label", std::move(label)}}},
              {"geometry", std::move(geometry)}};
}

Json polygon(Json coordinates) { return Json{{"type", "Polygon"}, {"coordinates", std::move(coordinates)}}; }

// Takes latitude before longitude, the opposite of the outline fixtures, where a position is [lon,
// lat].
RouteCoord coord(std::string id, std::string name, double lat, double lon, std::string kind) {
  return RouteCoord{std::move(id), std::move(name), lat, lon, std::move(kind)};
}

}  // namespace

// --- great circles -----------------------------------------------------------

TEST(MapGeometry, AngularDistanceAndGreatCircleInterpolation) {
  // Results are in radians: half the equator is pi and equator to pole is pi / 2.
  EXPECT_NEAR(angularDist(0, 0, 0, 180), std::numbers::pi, 1e-12);
  EXPECT_NEAR(angularDist(0, 0, 90, 0), std::numbers::pi / 2, 1e-12);
  // From 170 to -170 is 20 degrees the short way, as is -10 to 10 on the same parallel, so both
  // distances must agree. A plain difference of longitudes would see 340 degrees.
  EXPECT_NEAR(angularDist(10, 170, 10, -170), angularDist(10, -10, 10, 10), 1e-12);  // across the antimeridian

  const GeoPoint mid = gcInterp(0, 0, 0, 90, 0.5);
  EXPECT_NEAR(mid.lat, 0, 1e-9);
  EXPECT_NEAR(mid.lon, 45, 1e-9);
  // Fractions 0 and 1 must give back the two ends, up to the rounding of the trigonometry.
  const GeoPoint start = gcInterp(51.9, 4.1, 1.26, 103.8, 0);
  EXPECT_NEAR(start.lat, 51.9, 1e-9);
  EXPECT_NEAR(start.lon, 4.1, 1e-9);
  const GeoPoint end = gcInterp(51.9, 4.1, 1.26, 103.8, 1);
  EXPECT_NEAR(end.lat, 1.26, 1e-9);
  EXPECT_NEAR(end.lon, 103.8, 1e-9);
  // A great circle between two points on the same parallel bulges poleward.
  EXPECT_GT(gcInterp(40, -10, 40, 60, 0.5).lat, 40);
  // Equal points are an arc of length zero, for which the usual interpolation formula would divide
  // by the sine of 0. The exact comparison shows that the input point comes back unchanged,
  // whatever the fraction.
  EXPECT_EQ(gcInterp(12.5, 7, 12.5, 7, 0.3), (GeoPoint{12.5, 7}));  // equal points: the first
}

// The number of steps is the leg's length divided by 300 and rounded, but at least 1. A leg of n
// steps gives n + 1 points, both ends included.
TEST(MapGeometry, DensifyAddsOnePointPer300NauticalMilesOfEachLeg) {
  struct Case {
    double legNm;
    int steps;
  };
  // The lengths sit around the rounding limits: 449 / 300 is 1.497 and gives 1 step, 451 / 300 is
  // 1.503 and gives 2, 750.0001 / 300 is just over 2.5 and gives 3, and 10000 / 300 is 33.3 and
  // gives 33. A leg of length 0 still has one step, so it keeps both its points.
  const Case cases[] = {
      {0, 1}, {100, 1}, {449, 1}, {451, 2}, {750.0001, 3}, {3000, 10}, {10000, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legNm);
    const GeoPoint a{0, 10};
    // Both ends lie on the equator, so the great circle is the equator itself and equal steps of
    // arc are equal steps of longitude. The longest leg spans about 167 degrees and ends near 177,
    // short of the wrap at 180.
    const GeoPoint b{0, 10 + c.legNm / kNmPerDegreeOfArc};
    const std::vector<GeoPoint> out = densify({a, b});
    ASSERT_EQ(out.size(), size_t(c.steps + 1));
    // The ends are compared exactly: they have to be the input points themselves, not interpolated
    // values close to them.
    EXPECT_EQ(out.front(), a);
    EXPECT_EQ(out.back(), b);
    for (int j = 0; j < c.steps; ++j) {
      EXPECT_NEAR(out[size_t(j)].lon, a.lon + (b.lon - a.lon) * j / c.steps, 1e-9);
    }
  }
  // Each leg counts on its own; a half step rounds up.
  const double halfStep = 450 / kNmPerDegreeOfArc;
  // The first leg is a hair over 450 nautical miles and rounds to 2 steps; the second is 100 and
  // gets 1. With the starting point that makes 4 points, the shared corner counted once. Rounding
  // the total of 550 instead would give 2 steps and only 3 points. The added 1e-9 keeps the first
  // leg off the exact tie.
  const std::vector<GeoPoint> two =
      densify({{0, 0}, {0, halfStep + 1e-9}, {0, halfStep + 1e-9 + 100 / kNmPerDegreeOfArc}});
  EXPECT_EQ(two.size(), 2u + 1u + 1u);
  EXPECT_TRUE(densify({}).empty());
  EXPECT_EQ(densify({{5, 6}}), (std::vector<GeoPoint>{{5, 6}}));
  // Two equal points in a row are both kept; densifying does not remove duplicates.
  EXPECT_EQ(densify({{5, 6}, {5, 6}}), (std::vector<GeoPoint>{{5, 6}, {5, 6}}));
}

// Each longitude is moved by whole turns of 360 until it lies within 180 of the one before it, as
// already moved. The first longitude stays as it is, so results may leave the range -180..180.
TEST(MapGeometry, UnwrapLonMakesLongitudesContinuousBothWays) {
  struct Case {
    std::vector<double> in;
    std::vector<double> out;
  };
  // In the fifth case -179 becomes 181, since 179 to -179 is a step of -358. The shift then
  // carries on: -150 becomes 210 and -120 becomes 240. In the fourth case the line turns back, so
  // the last 170 needs no shift. In the last case 100 to -70 is a step of -170 and stays.
  const Case cases[] = {
      {{}, {}},
      {{179, -179}, {179, 181}},
      {{-170, 170}, {-170, -190}},
      {{170, -170, 170}, {170, 190, 170}},
      {{150, 179, -179, -150, -120}, {150, 179, 181, 210, 240}},
      {{10, 100, -70}, {10, 100, -70}},  // steps of 180 or less are kept
  };
  for (const Case& c : cases) {
    std::vector<GeoPoint> points;
    for (double lon : c.in) points.push_back({1, lon});
    const std::vector<GeoPoint> out = unwrapLon(points);
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      // Adding 360 to these whole numbers is exact in a double, so no tolerance is needed. The
      // constant latitude of 1 shows that only longitudes change.
      EXPECT_EQ(out[i].lon, c.out[i]) << i;
      EXPECT_EQ(out[i].lat, 1);
    }
  }
}

// --- the outline -----------------------------------------------------------

TEST(MapGeometry, FlattenLandReadsPolygonsWithHolesAndSkipsTheRest) {
  const Json doc = parsed(R"({"type": "FeatureCollection", "features": [
    {"geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 0]],
                                                      [[2, 2], [3, 2], [3, 3], [2, 2]]]}},
    {"geometry": null},
    {"geometry": {"type": "Point", "coordinates": [1, 2]}},
    {"geometry": {"type": "MultiPolygon", "coordinates": [[[[20.5, 1, 99], [21, 1], [21, 2], [20.5, 1]]], []]}}
  ]})");
  // Null geometry and the Point are skipped. Each member of a MultiPolygon becomes an entry of its
  // own, even the member without rings, so the four features give 1 + 2 = 3 polygons.
  const std::vector<LandPoly> polys = LandCheck::flattenLand(doc);
  ASSERT_EQ(polys.size(), 3u);
  ASSERT_EQ(polys[0].rings.size(), 2u);
  // At this stage positions keep the order of the outline, [lon, lat].
  EXPECT_EQ(polys[0].rings[1][1], (std::array<double, 2>{3.0, 2.0}));
  EXPECT_EQ(polys[1].rings[0][0], (std::array<double, 2>{20.5, 1.0}));  // a third element is ignored
  EXPECT_TRUE(polys[2].rings.empty());

  const std::vector<LandShape> land = buildLand(polys);
  ASSERT_EQ(land.size(), 2u);  // the polygon without rings is dropped
  // buildLand swaps the order: position [10, 0] becomes latitude 0, longitude 10. It also takes
  // the first ring as the outer shape and the later ones as holes.
  EXPECT_EQ(land[0].points[1], (GeoPoint{0, 10}));
  ASSERT_EQ(land[0].holes.size(), 1u);
  EXPECT_EQ(land[0].holes[0][2], (GeoPoint{3, 3}));
  EXPECT_TRUE(land[1].holes.empty());

  // Missing, null and empty features all mean an outline with nothing in it, which is accepted.
  // Features of another type, such as an object, are refused in the next test.
  for (const char* empty : {R"({})", R"({"features": null})", R"({"features": []})"}) {
    EXPECT_TRUE(LandCheck::flattenLand(parsed(empty)).empty()) << empty;
    EXPECT_TRUE(buildCountryLabels(parsed(empty)).empty()) << empty;
  }
}

TEST(MapGeometry, ABrokenOutlineIsRefused) {
  // The sixth text nests a MultiPolygon one level too shallow, so the number 1 stands where a
  // position is expected. The last two have geometry that flattenLand accepts or skips, so there
  // the refusal has to come from the label in buildCountryLabels.
  const char* broken[] = {
      R"({"features": {}})",
      R"({"features": [7]})",
      R"({"features": [{"geometry": {"type": "Polygon"}}]})",
      R"({"features": [{"geometry": {"type": "Polygon", "coordinates": [[[1], [2, 3]]]}}]})",
      R"({"features": [{"geometry": {"type": "Polygon", "coordinates": [[[1, "2"]]]}}]})",
      R"({"features": [{"geometry": {"type": "MultiPolygon", "coordinates": [[[1, 2]]]}}]})",
      R"({"features": [{"properties": {"name": "A", "label": [1, 2]}, "geometry": null}]})",
      R"({"features": [{"properties": {"name": "A", "label": [1, "x"]},
                         "geometry": {"type": "Polygon", "coordinates": [[[1, 2], [2, 2], [1, 2]]]}}]})",
  };
  for (const char* text : broken) {
    const Json doc = parsed(text);
    EXPECT_THROW(
        {
          LandCheck::flattenLand(doc);
          buildCountryLabels(doc);
        },
        WorldOutlineError)
        << text;
  }
}

// The span is the larger of the longitude and latitude extents in degrees, and a larger span means
// a lower minimum zoom. The fixtures fix the steps only in part: 5 gives 4 while 4.99 gives 5.5,
// and the step between 3 and 1.5 lies above 20 and no higher than 25.
TEST(MapGeometry, CountryNamesAppearFromAZoomSetByTheirSpan) {
  Json features = Json::array();
  features.push_back(country("Span25", polygon(box(0, 0, 25, 1))));
  features.push_back(country("Span12", polygon(box(0, 0, 1, 12))));
  features.push_back(country("Span5", polygon(box(0, 0, 5, 1))));
  features.push_back(country("Span4.99", polygon(box(0, 0, 4.99, 1))));
  // Split at the antimeridian: the longitudes count as a span of 0.
  features.push_back(country(
      "Split",
      Json{{"type", "MultiPolygon"}, {"coordinates", Json::array({box(170, 60, 180, 62), box(-180, 60, -170, 64)})}}));
  // The longitudes run from -170 to 170, an extent of 340, which counts as 360 - 340 = 20 the
  // other way round and gives zoom 3. For "Split" above the extent is 360 and counts as 0, so its
  // latitude extent of 4 decides.
  features.push_back(country("Wide", Json{{"type", "MultiPolygon"},
                                          {"coordinates", Json::array({box(-170, 0, -160, 1), box(160, 0, 170, 1)})}}));
  features.push_back(country("", polygon(box(0, 0, 30, 30))));
  // A label with fewer than two numbers only drops the name. A second element that is not a number
  // is refused, as the test above shows.
  features.push_back(country("NoLabel", polygon(box(0, 0, 30, 30)), Json::array({1.0})));
  features.push_back(Json{{"properties", nullptr}, {"geometry", polygon(box(0, 0, 30, 30))}});
  features.push_back(country("Point label", polygon(box(0, 0, 30, 30)), Json::array({-3.5, 40.25})));
  const Json doc{{"features", features}};

  const std::vector<CountryLabel> labels = buildCountryLabels(doc);
  struct Expected {
    const char* name;
    double minZoom;
  };
  const Expected expected[] = {
      {"Span25", 1.5}, {"Span12", 3}, {"Span5", 4},         {"Span4.99", 5.5},
      {"Split", 5.5},  {"Wide", 3},   {"Point label", 1.5},
  };
  // Seven of the ten features get a name, in the order of the outline. The empty name, the short
  // label and the null properties are passed over without an error.
  ASSERT_EQ(labels.size(), std::size(expected));
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].name, expected[i].name);
    EXPECT_EQ(labels[i].minZoom, expected[i].minZoom) << expected[i].name;
  }
  EXPECT_EQ(labels.back().point, (GeoPoint{40.25, -3.5}));  // label is [lon, lat]
  EXPECT_EQ(featureSpan(features[5]["geometry"]), 20);      // 360 - 340
}

// --- the route ---------------------------------------------------------------

TEST(MapGeometry, RouteDotsAndLabelsFollowTheKindsOfItsPoints) {
  // The first port is the start, the last one the destination and ports between them are vias; a
  // lone port counts as the start. Canals and capes get node dots, and waypoints get neither dot
  // nor label.
  const RouteCoord rtm = coord("NLRTM", "Rotterdam", 51.9, 4.1, "port");
  const RouteCoord pir = coord("GRPIR", "Piraeus", 37.9, 23.6, "port");
  const RouteCoord sin = coord("SGSIN", "Singapore", 1.26, 103.8, "port");
  const RouteCoord suezN = coord("n1", "Suez Canal (north)", 31.2, 32.3, "canal");
  const RouteCoord suezS = coord("n2", "Suez Canal (south)", 29.9, 32.6, "canal");
  const RouteCoord cape = coord("n3", "Cape of Good Hope", -34.5, 18.5, "cape");
  const RouteCoord wp = coord("w7", "", 12, 45, "waypoint");

  struct Case {
    const char* what;
    std::vector<RouteCoord> route;
    std::vector<DotRole> dots;
    std::vector<std::string> labels;  // "*" marks a group label
  };
  // Port labels come first, then one label per canal or cape. "(north)" and "(south)" are cut from
  // the name, so both ends of the canal share one label; the cut also applies when the route holds
  // only one end.
  const Case cases[] = {
      {"empty", {}, {}, {}},
      {"one port", {rtm}, {DotRole::From}, {"Rotterdam"}},
      {"two ports", {rtm, wp, sin}, {DotRole::From, DotRole::To}, {"Rotterdam", "Singapore"}},
      {"via", {rtm, pir, sin}, {DotRole::From, DotRole::Via, DotRole::To}, {"Rotterdam", "Piraeus", "Singapore"}},
      {"canal ends",
       {rtm, suezN, wp, suezS, sin},
       {DotRole::From, DotRole::Node, DotRole::Node, DotRole::To},
       {"Rotterdam", "Singapore", "*Suez Canal"}},
      {"cape then canal",
       {rtm, cape, suezS, wp},
       {DotRole::From, DotRole::Node, DotRole::Node},
       {"Rotterdam", "*Cape of Good Hope", "*Suez Canal"}},
      {"no port", {wp, cape}, {DotRole::Node}, {"*Cape of Good Hope"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RouteDrawing d = buildRoute(c.route);
    ASSERT_EQ(d.dots.size(), c.dots.size());
    for (size_t i = 0; i < c.dots.size(); ++i) EXPECT_EQ(d.dots[i].role, c.dots[i]) << i;
    ASSERT_EQ(d.labels.size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const bool group = c.labels[i].starts_with('*');
      EXPECT_EQ(d.labels[i].text, group ? c.labels[i].substr(1) : c.labels[i]);
      EXPECT_EQ(d.labels[i].group, group);
    }
    std::vector<GeoPoint> raw;
    for (const RouteCoord& rc : c.route) raw.push_back({rc.lat, rc.lon});
    // The line goes through every point of the route, waypoints included, though those have no
    // dot.
    EXPECT_EQ(d.linePoints, densify(raw));
    // The points for framing are the same line with continuous longitudes, so a Pacific crossing
    // does not look nearly as wide as the world.
    EXPECT_EQ(d.fitPoints, unwrapLon(d.linePoints));
  }

  const RouteDrawing canal = buildRoute({rtm, suezN, wp, suezS, sin});
  // The signature joins the identifiers of all points in route order, so a route through another
  // waypoint gets another signature.
  EXPECT_EQ(canal.signature, "NLRTM>n1>w7>n2>SGSIN");
  // Index 2 follows the two port labels. The shared label sits at the mean of the two ends: (31.2
  // + 29.9) / 2 = 30.55 and (32.3 + 32.6) / 2 = 32.45.
  EXPECT_NEAR(canal.labels[2].point.lat, (31.2 + 29.9) / 2, 1e-12);
  EXPECT_NEAR(canal.labels[2].point.lon, (32.3 + 32.6) / 2, 1e-12);
  EXPECT_EQ(canal.dots[1].point, (GeoPoint{31.2, 32.3}));
  EXPECT_EQ(buildRoute({rtm}).linePoints, (std::vector<GeoPoint>{{51.9, 4.1}}));
  EXPECT_EQ(buildRoute({}).signature, "");
}

// --- the camera ----------------------------------------------------------------

TEST(MapCamera, ZoomStaysWithin1To8AndTheCentreIsKept) {
  struct Case {
    double zoom;
    double factor;
    double expected;
  };
  // Zoom is a base 2 logarithm, so a factor adds its log2, about 0.485 for 1.4. 7.8 would become
  // 8.285 and stops at 8, 1.2 would become 0.715 and stops at 1, and 3 becomes 3.485.
  const Case cases[] = {
      {7.8, 1.4, 8}, {1.2, 1 / 1.4, 1}, {3, 1.4, 3 + std::log2(1.4)}, {3, 1 / 1.4, 3 - std::log2(1.4)},
      {8, 1.4, 8},   {1, 1 / 1.4, 1},
  };
  for (const Case& c : cases) {
    MapCamera camera;
    camera.setViewportSize({400, 200});  // the latitude band fills the view from zoom 1
    camera.moveTo({10, 20}, c.zoom);
    camera.zoomBy(c.factor);
    EXPECT_NEAR(camera.zoom(), c.expected, 1e-12) << c.zoom << " x " << c.factor;
    EXPECT_NEAR(camera.centre().lat, 10, 1e-9);
    EXPECT_NEAR(camera.centre().lon, 20, 1e-9);
  }
  MapCamera camera;
  // moveTo applies the same limits as zoomBy, here on a camera that was given no viewport size.
  camera.moveTo({0, 0}, 0.2);
  EXPECT_EQ(camera.zoom(), 1);
  camera.moveTo({0, 0}, 12);
  EXPECT_EQ(camera.zoom(), 8);
}

TEST(MapCamera, FitFramesEveryPointInsideThePaddingAtZoom6OrLess) {
  const RouteCoord yokohama = coord("JPYOK", "Yokohama", 35.44, 139.64, "port");
  const RouteCoord sf = coord("USSFO", "San Francisco", 37.8, -122.42, "port");
  const RouteCoord rtm = coord("NLRTM", "Rotterdam", 51.9, 4.1, "port");
  const RouteCoord sin = coord("SGSIN", "Singapore", 1.26, 103.8, "port");
  const RouteCoord auckland = coord("NZAKL", "Auckland", -36.84, 174.77, "port");
  const RouteCoord papeete = coord("PFPPT", "Papeete", -17.53, -149.57, "port");
  const RouteCoord rtmNear = coord("NLRTX", "Near Rotterdam", 51.95, 4.2, "port");
  struct Case {
    const char* what;
    std::vector<RouteCoord> route;
    QSizeF size;
  };
  const Case cases[] = {
      {"trans-Pacific eastward", {yokohama, sf}, {800, 480}},
      {"trans-Pacific westward", {sf, yokohama}, {1000, 480}},
      {"south Pacific", {auckland, papeete}, {600, 300}},
      {"Europe to Asia", {rtm, sin}, {800, 480}},
      {"one port", {rtm}, {800, 480}},
      {"two close ports", {rtm, rtmNear}, {400, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both trans-Pacific routes need the unwrapped longitudes: from 139.64 to -122.42 is a plain
    // difference of 262 degrees, but unwrapped the far end is 237.58 and the span about 98.
    const RouteDrawing d = buildRoute(c.route);
    MapCamera camera;
    camera.setViewportSize(c.size);
    camera.fit(d.fitPoints);
    EXPECT_LE(camera.zoom(), 6);
    EXPECT_GE(camera.zoom(), 1);
    // The points between the ports are checked too, since a great circle can run further poleward
    // than both its ends. They keep their plain longitudes, so projectNearest is used to find them
    // in the framed view on either side of the antimeridian.
    for (const GeoPoint& p : d.linePoints) {
      const QPointF s = camera.projectNearest(p);
      // The outermost points may lie right on the padding of 24, so rounding needs a small
      // allowance.
      EXPECT_GE(s.x(), 24 - 1e-6);
      EXPECT_LE(s.x(), c.size.width() - 24 + 1e-6);
      EXPECT_GE(s.y(), 24 - 1e-6);
      EXPECT_LE(s.y(), c.size.height() - 24 + 1e-6);
    }
  }
  // One point: centred at zoom 6.
  MapCamera one;
  // A single point has no extent to limit the zoom, so the upper limit of 6 decides. The point
  // must land in the middle, at 800 / 2 and 480 / 2.
  one.setViewportSize({800, 480});
  one.fit({{51.9, 4.1}});
  EXPECT_EQ(one.zoom(), 6);
  EXPECT_NEAR(one.project({51.9, 4.1}).x(), 400, 1e-6);
  EXPECT_NEAR(one.project({51.9, 4.1}).y(), 240, 1e-6);
  // No points: the camera stays where it was.
  MapCamera none;
  none.setViewportSize({400, 200});
  none.fit({});
  EXPECT_EQ(none.centre(), MapCamera::kInitialCentre);
  EXPECT_EQ(none.zoom(), MapCamera::kInitialZoom);
}

TEST(MapCamera, PanAndZoomAroundAPointKeepTheViewInsideTheLatitudeBand) {
  MapCamera camera;
  camera.setViewportSize({800, 480});
  camera.moveTo({20, 10}, 3);
  // The drag vector moves the map's contents: what was at (500, 200) is at (600, 160) after
  // panning by (100, -40). Dragging to the right therefore takes the centre west, as the check on
  // its longitude confirms.
  const GeoPoint before = camera.unproject({500, 200});
  camera.panBy({100, -40});
  const GeoPoint after = camera.unproject({600, 160});  // the same point, moved with the drag
  EXPECT_NEAR(after.lat, before.lat, 1e-9);
  EXPECT_NEAR(after.lon, before.lon, 1e-9);
  EXPECT_LT(camera.centre().lon, 10);

  // The anchor is read before the zoom, because afterwards the same pixel could belong to another
  // place. Zooming around it must change the centre so that this place stays under (120, 300).
  const GeoPoint anchor = camera.unproject({120, 300});
  camera.zoomAround({120, 300}, 4.5);
  EXPECT_EQ(camera.zoom(), 4.5);
  const QPointF s = camera.project(anchor);
  EXPECT_NEAR(s.x(), 120, 1e-6);
  EXPECT_NEAR(s.y(), 300, 1e-6);

  // Dragged far north and far south: the view's edge stops at the band.
  camera.panBy({0, 100000});
  // Dragging down brings the north into view, so the top edge, y = 0, meets the northern limit.
  // For the drag up it is the bottom edge, y = 480, at the southern one.
  EXPECT_NEAR(camera.unproject({400, 0}).lat, MapCamera::kNorthLimit, 1e-9);
  camera.panBy({0, -100000});
  EXPECT_NEAR(camera.unproject({400, 480}).lat, MapCamera::kSouthLimit, 1e-9);
  // Dragged round the world: the centre longitude stays within -180..180.
  camera.panBy({camera.worldWidth() * 2.5, 0});
  // The range is half open: -180 is allowed and 180 is not, so each meridian has one value for the
  // centre.
  EXPECT_GE(camera.centre().lon, -180);
  EXPECT_LT(camera.centre().lon, 180);
  // A view taller than the band at zoom 1 shows the band centred.
  camera.moveTo({80, 0}, 1);
  // The requested latitude of 80 is overridden here. Equal gaps above and below the band mean top
  // = 480 - bottom.
  const double top = camera.project({MapCamera::kNorthLimit, 0}).y();
  const double bottom = camera.project({MapCamera::kSouthLimit, 0}).y();
  EXPECT_NEAR(top, 480 - bottom, 1e-6);
}
