#pragma once
// The camera of the sea distance map over a spherical Web Mercator world in
// the 256-pixel convention: at zoom z the world is 256 * 2^z pixels wide.
// World coordinates are the pixels of zoom 0 (0..256 from 180° W eastward
// and from the top); a longitude beyond -180..180 lies on a neighbouring
// copy of the world.

#include "modules/tools/sea_distance/map_geometry.h"

#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <vector>

namespace tw::sea_distance {

class MapCamera {
 public:
  static constexpr double kWorldSize = 256;
  static constexpr double kMinZoom = 1;
  static constexpr double kMaxZoom = 8;
  static constexpr double kNorthLimit = 84;   // the view stays south of this latitude
  static constexpr double kSouthLimit = -62;  // and north of this one
  static constexpr double kMercatorLimit = 85.0511287798066;
  static constexpr GeoPoint kInitialCentre{20, 0};
  static constexpr double kInitialZoom = 1;

  // World coordinates of a point; latitudes beyond the Mercator limit are held at it.
  static QPointF worldPoint(const GeoPoint& point);
  static GeoPoint geoPoint(const QPointF& world);

  void setViewportSize(const QSizeF& size);
  const QSizeF& viewportSize() const { return viewport_; }

  const GeoPoint& centre() const { return centre_; }
  double zoom() const { return zoom_; }
  double scale() const;       // screen pixels per world unit: 2^zoom
  double worldWidth() const;  // screen pixels of one world copy

  // Moves to a centre and zoom; the zoom is held within 1..8, the view
  // between 84° N and 62° S and the centre longitude within -180..180.
  void moveTo(const GeoPoint& centre, double zoom);
  // Frames the points with `padding` pixels on every side, at no more than
  // `maxZoom`. No points leaves the camera as it is.
  void fit(const std::vector<GeoPoint>& points, double padding = 24, double maxZoom = 6);
  // Zoom plus log2(factor), centre kept.
  void zoomBy(double factor);
  // A new zoom keeping the point under `screen` in place.
  void zoomAround(const QPointF& screen, double zoom);
  // Moves the map content by `pixels` (a drag).
  void panBy(const QPointF& pixels);

  // Screen position of a point on the given copy of the world (copy 1 lies
  // one world width east of copy 0).
  QPointF project(const GeoPoint& point, int worldCopy = 0) const;
  // Screen position on the world copy nearest to the centre.
  QPointF projectNearest(const GeoPoint& point) const;
  GeoPoint unproject(const QPointF& screen) const;
  // From world coordinates to screen pixels for one world copy.
  QTransform worldToScreen(int worldCopy = 0) const;
  // The copies on which world x from `minX` to `maxX` can be seen.
  std::pair<int, int> visibleCopies(double minX, double maxX) const;

 private:
  void constrain();

  QSizeF viewport_;
  GeoPoint centre_ = kInitialCentre;
  double zoom_ = kInitialZoom;
};

}  // namespace tw::sea_distance
