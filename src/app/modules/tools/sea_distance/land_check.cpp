#include "modules/tools/sea_distance/land_check.h"

namespace tw::sea_distance {

namespace {

const Json& arrayOrThrow(const Json& value, const char* what) {
  if (!value.is_array()) throw WorldOutlineError(std::string("world outline: ") + what + " is not an array");
  return value;
}

LandPoly polygonOf(const Json& rings) {
  LandPoly poly;
  for (const Json& ring : arrayOrThrow(rings, "a polygon")) {
    std::vector<std::array<double, 2>> points;
    points.reserve(arrayOrThrow(ring, "a ring").size());
    for (const Json& p : ring) points.push_back(LandCheck::position(p));
    poly.rings.push_back(std::move(points));
  }
  return poly;
}

}  // namespace

std::array<double, 2> LandCheck::position(const Json& value) {
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
    throw WorldOutlineError("world outline: a position is not two numbers");
  }
  return {value[0].get<double>(), value[1].get<double>()};
}

const Json* LandCheck::features(const Json& document) {
  if (!document.is_object()) return nullptr;
  const auto it = document.find("features");
  if (it == document.end() || it->is_null()) return nullptr;
  return &arrayOrThrow(*it, "\"features\"");
}

std::vector<LandPoly> LandCheck::flattenLand(const Json& document) {
  std::vector<LandPoly> polys;
  const Json* list = features(document);
  if (!list) return polys;
  for (const Json& feature : *list) {
    if (!feature.is_object()) throw WorldOutlineError("world outline: a feature is not an object");
    const auto g = feature.find("geometry");
    if (g == feature.end() || g->is_null()) continue;
    if (!g->is_object()) throw WorldOutlineError("world outline: a geometry is not an object");
    const auto coords = g->find("coordinates");
    if (coords == g->end()) throw WorldOutlineError("world outline: a geometry has no \"coordinates\"");
    const std::string type = jsonString(*g, "type").value_or("");
    if (type == "Polygon") {
      polys.push_back(polygonOf(*coords));
    } else if (type == "MultiPolygon") {
      for (const Json& polygon : arrayOrThrow(*coords, "\"coordinates\"")) polys.push_back(polygonOf(polygon));
    }
  }
  return polys;
}

}  // namespace tw::sea_distance
