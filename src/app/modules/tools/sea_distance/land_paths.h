#pragma once
// The land shapes projected once into world coordinates (see MapCamera), so
// that a frame only applies the camera's transform.

#include "modules/tools/sea_distance/map_geometry.h"

#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace tw::sea_distance {

struct LandPath {
  QPainterPath path;  // odd-even filled: the holes stay open
  QRectF bounds;      // in world coordinates, for skipping shapes out of view
};

// Rings that cross the antimeridian run on past the world's edge, so a shape
// may reach beyond world x 0..256.

std::vector<LandPath> buildLandPaths(const std::vector<LandShape>& land);

}  // namespace tw::sea_distance
