#pragma once
// Reads the land polygons of the world outline, a GeoJSON feature collection
// whose features carry "Polygon" or "MultiPolygon" geometries.

#include "core/utils/json.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::sea_distance {

// One polygon of the outline: ring 0 is the outer boundary, the others are
// holes; positions are [longitude, latitude].
struct LandPoly {
  std::vector<std::vector<std::array<double, 2>>> rings;

  bool operator==(const LandPoly&) const = default;
};

// An outline that breaks the format (a feature that is not an object, a
// geometry without "coordinates", a position without two numbers ...).
class WorldOutlineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LandCheck {
 public:
  // Every polygon of the features in file order. Null geometries, other
  // geometry types and a missing or null "features" give nothing; a broken
  // outline throws WorldOutlineError.
  static std::vector<LandPoly> flattenLand(const Json& document);

  // A position's [longitude, latitude]; throws WorldOutlineError unless it is
  // an array whose first two elements are numbers.
  static std::array<double, 2> position(const Json& value);

  // The features array, or null when the document has none.
  static const Json* features(const Json& document);
};

}  // namespace tw::sea_distance
