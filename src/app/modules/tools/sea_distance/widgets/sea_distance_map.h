#pragma once
// The route map of the sea distance tool: the world's land from the shipped
// outline, ocean and country names, the route as a great-circle line with
// dots and labels for its ports, canals and capes, and three buttons that
// zoom in, zoom out and frame the route again. Drawn with QPainter: no tiles,
// no network.
//
// Drag pans (with a short fling), a double click zooms in around the point and
// a touchpad pinch zooms; the mouse wheel is left to the page around the map.
// From the keyboard, with the map focused (Tab, or a click; a ring marks it):
// "+" zooms in, "-" zooms out, the arrow keys pan, "0" or Home frames the
// route again.

#include "modules/tools/sea_distance/land_paths.h"
#include "modules/tools/sea_distance/map_camera.h"
#include "modules/tools/sea_distance/map_geometry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QTimer;
class QToolButton;

namespace tw::sea_distance {

class SeaDistanceMap : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kZoomStep = 1.4;  // the zoom buttons' factor
  static constexpr double kFitPadding = 24;
  static constexpr double kFitMaxZoom = 6;
  static constexpr double kKeyPanStep = 0.125;  // of the view's width or height, per arrow key

  // The land and the country names are read from `worldOutline` here and
  // never again; an outline that cannot be read leaves a map of sea, ocean
  // names and the route, with one log line. `height` fixes the map's height;
  // without it the map is half as high as it is wide.
  SeaDistanceMap(const Json& worldOutline, std::vector<RouteCoord> route, std::optional<int> height = {},
                 QWidget* parent = nullptr);
  ~SeaDistanceMap() override;

  // Shows another route: rebuilt and framed again only when its identifiers
  // differ from the route shown, so showing the same route keeps the view.
  void setRoute(std::vector<RouteCoord> route);
  void setMapHeight(std::optional<int> height);

  const MapCamera& camera() const { return camera_; }
  // Moves the camera as a pan or zoom of the user would.
  void moveCamera(const GeoPoint& centre, double zoom);
  const RouteDrawing& route() const { return route_; }
  bool isReady() const { return ready_; }
  // The zoom the country names are shown for: the last zoom a camera change
  // brought, 1 before the first.
  double namesZoom() const { return namesZoom_; }
  size_t landShapeCount() const { return land_.size(); }
  size_t countryNameCount() const { return countries_.size(); }

  void zoomIn();
  void zoomOut();
  // Frames the whole route.
  void fitRoute();

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void cameraChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct NameLabel {
    QPointF world;
    QString text;
    double minZoom = 0;  // 0 for the ocean names: always shown
  };
  struct DragSample {
    qint64 ms;
    QPointF pos;
  };

  void rebuildRoute(std::vector<RouteCoord> route);
  void onCameraChanged();
  void placeButtons();
  void stopFling();
  void flingStep();

  void paintLand(QPainter& p, const QRectF& view) const;
  void paintNames(QPainter& p, const QRectF& view);
  void paintLine(QPainter& p) const;
  void paintDots(QPainter& p, const QRectF& view) const;
  void paintLabels(QPainter& p, const QRectF& view);
  const QPixmap& namePixmap(const QString& text, bool ocean);
  const QPixmap& labelPixmap(const QString& text, bool group, bool leftOfPoint);

  std::vector<LandPath> land_;
  QRectF landBounds_;  // world coordinates of all the land
  std::vector<NameLabel> oceans_;
  std::vector<NameLabel> countries_;
  RouteDrawing route_;
  QPolygonF lineWorld_;  // world coordinates, no step wider than half a world
  std::optional<int> height_;
  MapCamera camera_;
  bool ready_ = false;
  double namesZoom_ = MapCamera::kInitialZoom;

  QHash<QString, QPixmap> nameCache_;
  QHash<QString, QPixmap> labelCache_;
  qreal cacheRatio_ = 0;

  QToolButton* zoomInButton_ = nullptr;
  QToolButton* zoomOutButton_ = nullptr;
  QToolButton* fitButton_ = nullptr;

  bool dragging_ = false;
  QPointF lastDragPos_;
  QElapsedTimer clock_;
  std::vector<DragSample> samples_;
  QTimer* flingTimer_ = nullptr;
  QPointF flingVelocity_;  // pixels per second
  qint64 lastFlingMs_ = 0;
};

}  // namespace tw::sea_distance
