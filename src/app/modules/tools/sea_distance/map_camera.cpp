#include "modules/tools/sea_distance/map_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tw::sea_distance {

namespace {

constexpr double kPi = std::numbers::pi;

double worldY(double lat) {
  const double phi = std::clamp(lat, -MapCamera::kMercatorLimit, MapCamera::kMercatorLimit) * kPi / 180;
  return (1 - std::log(std::tan(kPi / 4 + phi / 2)) / kPi) / 2 * MapCamera::kWorldSize;
}

}  // namespace

QPointF MapCamera::worldPoint(const GeoPoint& point) {
  return {(point.lon + 180) / 360 * kWorldSize, worldY(point.lat)};
}

GeoPoint MapCamera::geoPoint(const QPointF& world) {
  const double n = kPi * (1 - 2 * world.y() / kWorldSize);
  return {std::atan(std::sinh(n)) * 180 / kPi, world.x() / kWorldSize * 360 - 180};
}

void MapCamera::setViewportSize(const QSizeF& size) {
  viewport_ = size;
  constrain();
}

double MapCamera::scale() const { return std::exp2(zoom_); }

double MapCamera::worldWidth() const { return kWorldSize * scale(); }

void MapCamera::moveTo(const GeoPoint& centre, double zoom) {
  centre_ = centre;
  zoom_ = zoom;
  constrain();
}

void MapCamera::constrain() {
  zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
  double lon = std::fmod(centre_.lon + 180, 360);
  if (lon < 0) lon += 360;
  centre_.lon = lon - 180;
  // Keep the view inside the latitude band; a view taller than the band
  // shows it centred.
  const double s = scale();
  const double top = worldY(kNorthLimit) * s;
  const double bottom = worldY(kSouthLimit) * s;
  const double half = viewport_.height() / 2;
  double cy = worldY(centre_.lat) * s;
  cy = bottom - top >= 2 * half ? std::clamp(cy, top + half, bottom - half) : (top + bottom) / 2;
  centre_.lat = geoPoint({0, cy / s}).lat;
}

void MapCamera::fit(const std::vector<GeoPoint>& points, double padding, double maxZoom) {
  if (points.empty()) return;
  double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
  double minY = minX, maxY = maxX;
  for (const GeoPoint& p : points) {
    const QPointF w = worldPoint(p);
    minX = std::min(minX, w.x());
    maxX = std::max(maxX, w.x());
    minY = std::min(minY, w.y());
    maxY = std::max(maxY, w.y());
  }
  const double availW = std::max(1.0, viewport_.width() - 2 * padding);
  const double availH = std::max(1.0, viewport_.height() - 2 * padding);
  double zoom = maxZoom;
  if (maxX > minX || maxY > minY) {
    const double fitScale = std::min(maxX > minX ? availW / (maxX - minX) : std::numeric_limits<double>::max(),
                                     maxY > minY ? availH / (maxY - minY) : std::numeric_limits<double>::max());
    zoom = std::clamp(std::log2(fitScale), 0.0, maxZoom);
  }
  moveTo(geoPoint({(minX + maxX) / 2, (minY + maxY) / 2}), zoom);
}

void MapCamera::zoomBy(double factor) { moveTo(centre_, zoom_ + std::log2(factor)); }

void MapCamera::zoomAround(const QPointF& screen, double zoom) {
  const QPointF offset = screen - QPointF(viewport_.width() / 2, viewport_.height() / 2);
  const QPointF under = worldPoint(centre_) + offset / scale();
  const double newZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  moveTo(geoPoint(under - offset / std::exp2(newZoom)), newZoom);
}

void MapCamera::panBy(const QPointF& pixels) { moveTo(geoPoint(worldPoint(centre_) - pixels / scale()), zoom_); }

QTransform MapCamera::worldToScreen(int worldCopy) const {
  const double s = scale();
  const QPointF c = worldPoint(centre_);
  return QTransform(s, 0, 0, s, (worldCopy * kWorldSize - c.x()) * s + viewport_.width() / 2,
                    -c.y() * s + viewport_.height() / 2);
}

QPointF MapCamera::project(const GeoPoint& point, int worldCopy) const {
  return worldToScreen(worldCopy).map(worldPoint(point));
}

QPointF MapCamera::projectNearest(const GeoPoint& point) const {
  const double dx = worldPoint(point).x() - worldPoint(centre_).x();
  return project(point, int(-std::round(dx / kWorldSize)));
}

GeoPoint MapCamera::unproject(const QPointF& screen) const { return geoPoint(worldToScreen().inverted().map(screen)); }

std::pair<int, int> MapCamera::visibleCopies(double minX, double maxX) const {
  // Screen x of world x on copy k: (x + 256k - cx) * s + w / 2, seen within 0..w.
  const double s = scale();
  const double cx = worldPoint(centre_).x();
  const double half = viewport_.width() / 2 / s;
  const int first = int(std::ceil((cx - half - maxX) / kWorldSize));
  const int last = int(std::floor((cx + half - minX) / kWorldSize));
  return {first, last};
}

}  // namespace tw::sea_distance
