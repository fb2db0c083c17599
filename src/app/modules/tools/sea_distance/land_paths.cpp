#include "modules/tools/sea_distance/land_paths.h"

#include "modules/tools/sea_distance/map_camera.h"

#include <QPolygonF>

namespace tw::sea_distance {

namespace {

// A ring that crosses the antimeridian continues past the world's edge
// instead of jumping back across the whole map.
QPolygonF worldRing(const std::vector<GeoPoint>& ring) {
  QPolygonF polygon;
  polygon.reserve(qsizetype(ring.size()));
  double offset = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    if (i > 0) {
      const double step = ring[i].lon - ring[i - 1].lon;
      if (step > 180) offset -= MapCamera::kWorldSize;
      if (step < -180) offset += MapCamera::kWorldSize;
    }
    polygon << MapCamera::worldPoint(ring[i]) + QPointF(offset, 0);
  }
  return polygon;
}

}  // namespace

std::vector<LandPath> buildLandPaths(const std::vector<LandShape>& land) {
  std::vector<LandPath> paths;
  paths.reserve(land.size());
  for (const LandShape& shape : land) {
    if (shape.points.empty()) continue;
    LandPath lp;
    lp.path.setFillRule(Qt::OddEvenFill);
    lp.path.addPolygon(worldRing(shape.points));
    lp.path.closeSubpath();
    for (const auto& hole : shape.holes) {
      if (hole.empty()) continue;
      lp.path.addPolygon(worldRing(hole));
      lp.path.closeSubpath();
    }
    lp.bounds = lp.path.boundingRect();
    paths.push_back(std::move(lp));
  }
  return paths;
}

}  // namespace tw::sea_distance
