// The sea distance map drawn offscreen with the shipped world outline and
// routes found on the shipped route graph, read back pixel by pixel.

#include "modules/tools/sea_distance/widgets/sea_distance_map.h"
#include "input_support.h"
#include "log_capture.h"
#include "shell/theme.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

using namespace tw;
using namespace tw::sea_distance;

namespace {

// Throws when the resource is missing or is not JSON. The map accepts an outline without features
// silently, so an empty document returned from here would surface only later, as wrong pixels.
Json readResource(const char* name) {
  QFile file(QStringLiteral(":/assets/tools/sea_distance/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("resource missing: ") + name);
  const QByteArray bytes = file.readAll();
  auto doc = tryParseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!doc) throw std::runtime_error(std::string("not JSON: ") + name);
  return *doc;
}

// Coordinates are latitude, then longitude. The last two ports lie on opposite sides of the
// antimeridian and serve the Pacific tests.
const SeaPort kRotterdamPort{"NLRTM", "Rotterdam", 51.95, 4.10};
const SeaPort kSingaporePort{"SGSIN", "Singapore", 1.26, 103.83};
const SeaPort kYokohama{"JPYOK", "Yokohama", 35.44, 139.65};
const SeaPort kSanFrancisco{"USSFO", "San Francisco", 37.80, -122.42};

// The outline and the routing engine are built once and shared by all tests of the suite. Tests
// should only read them, or their results would depend on the order in which they run.
class SeaDistanceMapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    outline_ = new Json(readResource("world-110m.geo.json"));
    engine_ = new SeaDistanceEngine;
    // The graph has to be in place before the first call of routeOf, which asks this engine for
    // its routes.
    engine_->buildGraph(readResource("searoute.json"));
  }
  static void TearDownTestSuite() {
    delete outline_;
    delete engine_;
  }

  static std::vector<RouteCoord> routeOf(const SeaPort& from, const SeaPort& to) {
    const RouteResult r = engine_->route(from, to);
    // EXPECT is used because the fatal ASSERT macros need a function that returns void. After a
    // routing error the test therefore goes on with whatever nodes came back.
    EXPECT_EQ(r.error, std::nullopt);
    return SeaDistanceEngine::routeCoordsFromNodes(r.nodes);
  }

  // Draws the widget without showing it. Grabbing also delivers the resize still pending for a
  // hidden widget, so tests call this before they read the camera. The conversion makes the image
  // opaque, which lets rgb() values be compared directly with theme colours.
  static QImage render(SeaDistanceMap& map) { return map.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Camera coordinates are used as pixel positions, rounded to the nearest pixel. That holds as
  // long as the grabbed image has one pixel per widget unit.
  static QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

  // Compares each channel on its own. It serves for the line and the dots, whose edges may blend
  // with what lies beneath; flat land and sea are compared exactly.
  static bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }

  static Json* outline_;
  static SeaDistanceEngine* engine_;
};

Json* SeaDistanceMapTest::outline_ = nullptr;
SeaDistanceEngine* SeaDistanceMapTest::engine_ = nullptr;

}  // namespace

TEST_F(SeaDistanceMapTest, DrawsLandSeaRouteAndDotsInTheirColours) {
  // The order matters: the size is set, the map is drawn, and only then are its readiness and its
  // camera looked at.
  SeaDistanceMap map(*outline_, routeOf(kRotterdamPort, kSingaporePort), 480);
  map.resize(800, 480);
  const QImage image = render(map);
  ASSERT_TRUE(map.isReady());
  // Lower bounds, not exact counts, so small changes to the shipped outline do not break the test.
  EXPECT_GT(map.landShapeCount(), 200u);
  EXPECT_GT(map.countryNameCount(), 150u);
  const MapCamera& camera = map.camera();
  EXPECT_LE(camera.zoom(), 6);

  // Land over the continents, sea in the oceans (points clear of names).
  for (const GeoPoint land : {GeoPoint{27, 17}, GeoPoint{48, 85}, GeoPoint{17, 45.5}, GeoPoint{4, 22}}) {
    EXPECT_EQ(pixel(image, camera.project(land)).rgb(), colors().surface.rgb()) << land.lat << "," << land.lon;
  }
  for (const GeoPoint sea : {GeoPoint{5, 75}, GeoPoint{14, 88}, GeoPoint{34, 18}, GeoPoint{43, 34}}) {
    EXPECT_EQ(pixel(image, camera.project(sea)).rgb(), colors().secondaryContainer.rgb()) << sea.lat << "," << sea.lon;
  }

  // Rounded corners: the sea stops short of the very corner.
  EXPECT_NE(image.pixelColor(0, 0).rgb(), colors().secondaryContainer.rgb());
  // A few pixels in from the corner is already past the rounding, so the plain sea colour is
  // expected.
  EXPECT_EQ(image.pixelColor(12, 12).rgb(), colors().secondaryContainer.rgb());

  // The line runs through its points, away from the dots and labels.
  const RouteDrawing& route = map.route();
  int onLine = 0, checked = 0;
  // The first two and last two points are left out because the ports' dots and labels lie there.
  // Writing i + 2 < size() avoids size() - 2, which would wrap to a huge unsigned number for a
  // very short line.
  for (size_t i = 2; i + 2 < route.linePoints.size(); ++i) {
    ++checked;
    if (near(pixel(image, camera.project(route.linePoints[i])), colors().primary, 10)) ++onLine;
  }
  // Without this the share below could pass with no points checked at all, as 0 >= 0.
  ASSERT_GT(checked, 20);
  // At least 80 % in whole numbers: of 30 points, 24 must show the line's colour. The rest may be
  // hidden under node dots and labels.
  EXPECT_GE(onLine * 10, checked * 8) << onLine << " of " << checked;

  // The line runs through the same point, so finding the start's green here also shows that dots
  // are painted on top of the line.
  EXPECT_TRUE(near(pixel(image, camera.project(route.dots.front().point)), QColor(0x2E, 0x7D, 0x32)));
  EXPECT_EQ(route.dots.front().role, DotRole::From);
  EXPECT_TRUE(near(pixel(image, camera.project(route.dots.back().point)), colors().primary));
  EXPECT_EQ(route.dots.back().role, DotRole::To);
  // Canal and cape nodes are small muted dots.
  for (const RouteDot& d : route.dots) {
    if (d.role == DotRole::Node) {
      EXPECT_TRUE(near(pixel(image, camera.project(d.point)), colors().onSurfaceVariant));
    }
  }
}

TEST_F(SeaDistanceMapTest, APacificRouteCrossesTheAntimeridianTheShortWay) {
  SeaDistanceMap map(*outline_, routeOf(kYokohama, kSanFrancisco), 480);
  map.resize(800, 480);
  render(map);
  // Framed over the Pacific: both ports in view.
  const MapCamera& fitted = map.camera();
  // A padding of 24 leaves x from 24 to 776 and y from 24 to 456. The rectangle reaches from 23 to
  // 779 and from 23 to 459, which leaves a little room for rounding.
  for (const GeoPoint& p : map.route().fitPoints) {
    const QPointF s = fitted.projectNearest(p);
    EXPECT_TRUE(QRectF(23, 23, 756, 436).contains(s)) << p.lat << "," << p.lon;
  }

  // The whole world at zoom 1, Greenwich in the middle: the line shows near
  // the map's edges only, never across Europe and Africa.
  map.moveCamera({20, 0}, 1);
  // The camera was moved after the first drawing, so a new image is needed; the old one no longer
  // matches the projection.
  const QImage world = render(map);
  const MapCamera& camera = map.camera();
  // Both ports lie outside this strip, at 139.65 and -122.42. A line joined by plain longitudes
  // would cross all of it, while the short way across the Pacific touches none of it.
  const int left = int(camera.project({0, -110}).x());
  const int right = int(camera.project({0, 110}).x());
  int lineColumns = 0;
  for (int x = left; x <= right; ++x) {
    for (int y = 0; y < world.height(); ++y) {
      // One matching pixel is enough to count a column, hence the break. The result is a number of
      // columns, not of pixels.
      if (near(world.pixelColor(x, y), colors().primary, 10)) {
        ++lineColumns;
        break;
      }
    }
  }
  EXPECT_EQ(lineColumns, 0);
  // Russia and Fiji cross the antimeridian too: no band of land runs round the
  // world at their latitudes.
  for (const GeoPoint sea : {GeoPoint{67, -5}, GeoPoint{-16.3, -20}}) {
    // Both points are open sea on the latitude of a country that crosses the antimeridian. Joining
    // its outline by plain longitudes would paint land across them.
    EXPECT_EQ(pixel(world, camera.project(sea)).rgb(), colors().secondaryContainer.rgb()) << sea.lat << "," << sea.lon;
  }
  // The counterpart of the sea checks: the far east of Russia must still be drawn, so leaving out
  // such shapes altogether would not pass.
  EXPECT_EQ(pixel(world, camera.project({67, 175})).rgb(), colors().surface.rgb());  // Chukotka itself
  int edgeHits = 0;
  for (const GeoPoint& p : map.route().linePoints) {
    const QPointF s = camera.projectNearest(p);
    // At this zoom a point can fall outside the image, so its position is tested before the pixel
    // is read. The hits also prove that the line was drawn at all, without which the zero columns
    // above would mean nothing.
    if (QRectF(world.rect()).contains(s) && near(pixel(world, s), colors().primary, 10)) ++edgeHits;
  }
  EXPECT_GT(edgeHits, 5);
}

TEST_F(SeaDistanceMapTest, TheSameRouteKeepsThePannedViewAndAnotherReframes) {
  const std::vector<RouteCoord> europeAsia = routeOf(kRotterdamPort, kSingaporePort);
  SeaDistanceMap map(*outline_, europeAsia, 480);
  // Read before the first drawing on purpose: the names take over the camera's zoom only once the
  // map has its size and has framed the route.
  EXPECT_EQ(map.namesZoom(), 1);  // no country names before the first camera change
  map.resize(800, 480);
  render(map);
  EXPECT_EQ(map.namesZoom(), map.camera().zoom());
  const double fittedZoom = map.camera().zoom();

  // The view is moved away from the framed one, so that keeping it can be told apart from framing
  // the same route again.
  map.moveCamera({10, 60}, 4);
  map.setRoute(europeAsia);  // the same identifiers again
  EXPECT_NEAR(map.camera().centre().lat, 10, 1e-9);
  EXPECT_NEAR(map.camera().centre().lon, 60, 1e-9);
  EXPECT_EQ(map.camera().zoom(), 4);

  map.setRoute(routeOf(kYokohama, kSanFrancisco));
  // A separate camera of the same size works out the expected framing, with the map's padding of
  // 24 and highest zoom of 6. The test thus needs no fixed numbers that depend on the route graph.
  MapCamera expected;
  expected.setViewportSize({800, 480});
  expected.fit(map.route().fitPoints, 24, 6);
  EXPECT_NEAR(map.camera().zoom(), expected.zoom(), 1e-9);
  EXPECT_NEAR(map.camera().centre().lon, expected.centre().lon, 1e-9);
  EXPECT_NE(map.camera().zoom(), fittedZoom);

  // The fit button reframes after a pan; plus and minus zoom by 1.4.
  map.moveCamera({0, 0}, 3);
  // The buttons are found by object name. Renaming one makes findChild return null and the test
  // crash here.
  map.findChild<QToolButton*>(QStringLiteral("fitRouteButton"))->click();
  EXPECT_NEAR(map.camera().centre().lon, expected.centre().lon, 1e-9);
  const double z = map.camera().zoom();
  map.findChild<QToolButton*>(QStringLiteral("zoomInButton"))->click();
  // Framing stops at zoom 6, so a step of about 0.485 stays below the limit of 8. That is why the
  // minus button can bring back the starting zoom.
  EXPECT_NEAR(map.camera().zoom(), z + std::log2(1.4), 1e-9);
  map.findChild<QToolButton*>(QStringLiteral("zoomOutButton"))->click();
  EXPECT_NEAR(map.camera().zoom(), z, 1e-9);

  // An empty route: nothing to draw, framing leaves the camera alone.
  SeaDistanceMap empty(*outline_, {}, 480);
  // An empty route has no points to fit, so the camera must still have its initial zoom after the
  // size is set and the map is drawn.
  empty.resize(800, 480);
  render(empty);
  EXPECT_EQ(empty.camera().zoom(), MapCamera::kInitialZoom);
  EXPECT_TRUE(empty.route().dots.empty());

  // The given height, or half the width without one.
  EXPECT_EQ(empty.maximumHeight(), 480);
  // With a given height the layout must not derive one from the width. Without it, a width of 600
  // asks for a height of 300.
  EXPECT_FALSE(empty.hasHeightForWidth());
  SeaDistanceMap free(*outline_, europeAsia);
  EXPECT_TRUE(free.hasHeightForWidth());
  EXPECT_EQ(free.heightForWidth(600), 300);
}

TEST_F(SeaDistanceMapTest, DragPansDoubleClickZoomsAndTheWheelGoesToThePage) {
  QWidget page;
  // The map is a child of the page, which deletes it at the end of the test. The parent also gives
  // an ignored event somewhere to go.
  auto* map = new SeaDistanceMap(*outline_, routeOf(kRotterdamPort, kSingaporePort), 480, &page);
  map->resize(800, 480);
  render(*map);

  const QPointF start(400, 240);
  // The place under the pointer is noted before the drag, because the camera changes with each
  // move.
  const GeoPoint grabbed = map->camera().unproject(start);
  // Sends the event straight to the map. The last argument is the set of buttons held: left during
  // the press and the moves, none on release.
  auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, map->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(map, &e);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPointF(60, 20), Qt::LeftButton);
  // Positions are measured from the start, so the second move adds only (60, 20) to the first. The
  // place must end at 400 + 120 = 520 and 240 + 40 = 280; applying the full offset at each move
  // would put it at 580 and 300.
  send(QEvent::MouseMove, start + QPointF(120, 40), Qt::LeftButton);
  const QPointF under = map->camera().project(grabbed);  // the grabbed point follows the pointer
  EXPECT_NEAR(under.x(), 520, 1e-6);
  EXPECT_NEAR(under.y(), 280, 1e-6);
  send(QEvent::MouseButtonRelease, start + QPointF(120, 40), Qt::NoButton);

  const double zoom = map->camera().zoom();
  const QPointF spot(200, 150);
  const GeoPoint there = map->camera().unproject(spot);
  send(QEvent::MouseButtonDblClick, spot, Qt::LeftButton);
  // A double click adds one whole zoom level, which doubles the scale, and keeps the clicked place
  // where it was.
  EXPECT_NEAR(map->camera().zoom(), zoom + 1, 1e-9);
  EXPECT_NEAR(map->camera().project(there).x(), spot.x(), 1e-6);

  // A touchpad pinch opening by 40 % zooms in by log2(1.4) around the fingers.
  const double pinchZoom = map->camera().zoom();
  const QPointF fingers(600, 300);
  const GeoPoint pinched = map->camera().unproject(fingers);
  // The gesture carries the change in scale, not the scale: 0.4 stands for a factor of 1 + 0.4 =
  // 1.4.
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, fingers, fingers,
                            map->mapToGlobal(fingers), 0.4, QPointF(), 1);
  QApplication::sendEvent(map, &pinch);
  EXPECT_NEAR(map->camera().zoom(), pinchZoom + std::log2(1.4), 1e-9);
  EXPECT_NEAR(map->camera().project(pinched).x(), fingers.x(), 1e-6);
  EXPECT_NEAR(map->camera().project(pinched).y(), fingers.y(), 1e-6);

  const GeoPoint centre = map->camera().centre();
  const double zoomBefore = map->camera().zoom();
  // An angle of 120 is one notch of an ordinary mouse wheel, enough for a zoom if the map handled
  // it.
  QWheelEvent wheel(QPointF(400, 240), map->mapToGlobal(QPointF(400, 240)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(map, &wheel);
  EXPECT_FALSE(wheel.isAccepted());  // an ignored wheel event goes on to the page
  // Compared exactly, since the camera must not be touched at all.
  EXPECT_EQ(map->camera().centre(), centre);
  EXPECT_EQ(map->camera().zoom(), zoomBefore);
}

// From the keyboard, the map focused: "+" and "-" zoom as the buttons do,
// the arrows look further that way, "0" and Home frame the route again; a
// ring marks the focus.
TEST_F(SeaDistanceMapTest, KeysZoomPanAndFrameTheFocusedMap) {
  // The keys go to the map directly, so most of this test needs neither a shown window nor focus.
  // Only the ring at the end does.
  QWidget page;
  auto* map = new SeaDistanceMap(*outline_, routeOf(kRotterdamPort, kSingaporePort), 480, &page);
  map->resize(800, 480);
  render(*map);
  EXPECT_EQ(map->focusPolicy(), Qt::StrongFocus);
  const GeoPoint framed = map->camera().centre();
  const double zoom = map->camera().zoom();
  // Plus is sent with Shift, as many keyboards need it, and the equals key below stands for the
  // same key without Shift. One step in and two out leave the zoom one step below the start, and
  // the equals key brings it back.
  QTest::keyClick(map, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_NEAR(map->camera().zoom(), zoom + std::log2(SeaDistanceMap::kZoomStep), 1e-9);
  QTest::keyClick(map, Qt::Key_Minus);
  QTest::keyClick(map, Qt::Key_Minus);
  EXPECT_NEAR(map->camera().zoom(), zoom - std::log2(SeaDistanceMap::kZoomStep), 1e-9);
  QTest::keyClick(map, Qt::Key_Equal);
  EXPECT_NEAR(map->camera().zoom(), zoom, 1e-9);

  // Right looks east: the point at the centre moves left by an eighth of the width.
  QTest::keyClick(map, Qt::Key_Right);
  // An eighth of 800 is 100, so the point goes from x = 400 to 300. Down then moves it by an
  // eighth of 480, from y = 240 to 180.
  EXPECT_NEAR(map->camera().project(framed).x(), 400 - 800 * SeaDistanceMap::kKeyPanStep, 1e-6);
  QTest::keyClick(map, Qt::Key_Down);
  EXPECT_NEAR(map->camera().project(framed).y(), 240 - 480 * SeaDistanceMap::kKeyPanStep, 1e-6);
  QTest::keyClick(map, Qt::Key_Left);
  QTest::keyClick(map, Qt::Key_Up);
  // Left and Up undo the two earlier steps exactly, which also shows that no step ran into the
  // limit of the latitude band.
  EXPECT_NEAR(map->camera().project(framed).x(), 400, 1e-6);
  EXPECT_NEAR(map->camera().project(framed).y(), 240, 1e-6);

  for (const Qt::Key fit : {Qt::Key_0, Qt::Key_Home}) {
    // The view is first panned and zoomed so that each key has something to undo.
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Plus, Qt::ShiftModifier);
    QTest::keyClick(map, fit);
    EXPECT_NEAR(map->camera().zoom(), zoom, 1e-9);
    EXPECT_NEAR(map->camera().project(framed).x(), 400, 1e-6);
  }

  // A widget has keyboard focus only while its window is the active one, so the page is activated
  // before setFocus.
  test::activeWindowOf(&page);
  map->setFocus();
  ASSERT_TRUE(map->hasFocus());
  const QImage focused = map->grab().toImage();
  // The middle of the top edge, one pixel down, lies on the focus ring. This image is not
  // converted as in render, and name() compares red, green and blue without alpha.
  EXPECT_EQ(focused.pixelColor(400, 1).name(), colors().primary.name());
}

TEST_F(SeaDistanceMapTest, AnUnreadableOutlineLeavesSeaAndRoute) {
  struct Case {
    const char* what;
    const char* outline;
    bool logged;
  };
  // An outline without features is valid and leaves no log entry. The other two are refused while
  // being read; the map logs that and carries on without land, so the error does not reach its
  // caller.
  const Case cases[] = {
      {"no features", R"({"type": "FeatureCollection"})", false},
      {"feature not an object", R"({"features": [1]})", true},
      {"position of one number", R"({"features": [{"geometry": {"type": "Polygon", "coordinates": [[[3]]]}}]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture starts before the map is built, so messages from both construction and drawing
    // are caught.
    test::LogCapture log;
    SeaDistanceMap map(*tryParseJson(c.outline), routeOf(kRotterdamPort, kSingaporePort), 480);
    map.resize(800, 480);
    const QImage image = render(map);
    EXPECT_EQ(map.landShapeCount(), 0u);
    EXPECT_EQ(log.contains(QStringLiteral("world outline")), c.logged);
    // The first test finds land at this same place with the shipped outline, so the sea colour
    // here shows that no land was drawn.
    EXPECT_EQ(pixel(image, map.camera().project({27, 17})).rgb(), colors().secondaryContainer.rgb());  // no Sahara
    EXPECT_TRUE(near(pixel(image, map.camera().project(map.route().dots.front().point)), QColor(0x2E, 0x7D, 0x32)));
  }
}
