#include "modules/tools/sea_distance/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::sea_distance {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

std::vector<GeoPoint> ringPoints(const std::vector<std::array<double, 2>>& ring) {
  std::vector<GeoPoint> points;
  points.reserve(ring.size());
  for (const auto& p : ring) points.push_back({p[1], p[0]});
  return points;
}

const Json& arrayOf(const Json& value) {
  if (!value.is_array()) throw WorldOutlineError("world outline: coordinates are not arrays");
  return value;
}

}  // namespace

double angularDist(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = lat1 * kDeg;
  const double p2 = lat2 * kDeg;
  const double dp = p2 - p1;
  const double dl = (lon2 - lon1) * kDeg;
  const double h =
      std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}

GeoPoint gcInterp(double lat1, double lon1, double lat2, double lon2, double fraction) {
  const double d = angularDist(lat1, lon1, lat2, lon2);
  if (d == 0) return {lat1, lon1};
  const double a = std::sin((1 - fraction) * d) / std::sin(d);
  const double b = std::sin(fraction * d) / std::sin(d);
  const double p1 = lat1 * kDeg, l1 = lon1 * kDeg, p2 = lat2 * kDeg, l2 = lon2 * kDeg;
  const double x = a * std::cos(p1) * std::cos(l1) + b * std::cos(p2) * std::cos(l2);
  const double y = a * std::cos(p1) * std::sin(l1) + b * std::cos(p2) * std::sin(l2);
  const double z = a * std::sin(p1) + b * std::sin(p2);
  return {std::atan2(z, std::sqrt(x * x + y * y)) / kDeg, std::atan2(y, x) / kDeg};
}

std::vector<GeoPoint> densify(const std::vector<GeoPoint>& points) {
  std::vector<GeoPoint> out;
  if (points.empty()) return out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const GeoPoint& a = points[i];
    const GeoPoint& b = points[i + 1];
    const double nm = angularDist(a.lat, a.lon, b.lat, b.lon) * kNmPerRadian;
    const int steps = int(std::clamp(std::round(nm / 300.0), 1.0, 64.0));  // std::round: halves away from zero
    for (int j = 0; j < steps; ++j) out.push_back(gcInterp(a.lat, a.lon, b.lat, b.lon, double(j) / steps));
  }
  out.push_back(points.back());
  return out;
}

std::vector<GeoPoint> unwrapLon(const std::vector<GeoPoint>& points) {
  std::vector<GeoPoint> out;
  out.reserve(points.size());
  double offset = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      const double step = points[i].lon - points[i - 1].lon;
      if (step > 180) offset -= 360;
      if (step < -180) offset += 360;
    }
    out.push_back({points[i].lat, points[i].lon + offset});
  }
  return out;
}

std::vector<LandShape> buildLand(const std::vector<LandPoly>& polys) {
  std::vector<LandShape> land;
  land.reserve(polys.size());
  for (const LandPoly& poly : polys) {
    if (poly.rings.empty()) continue;
    LandShape shape;
    shape.points = ringPoints(poly.rings[0]);
    for (size_t r = 1; r < poly.rings.size(); ++r) shape.holes.push_back(ringPoints(poly.rings[r]));
    land.push_back(std::move(shape));
  }
  return land;
}

double featureSpan(const Json& geometry) {
  double minLon = 180, maxLon = -180, minLat = 90, maxLat = -90;
  if (!geometry.is_object()) throw WorldOutlineError("world outline: a labelled feature has no geometry");
  const auto coords = geometry.find("coordinates");
  if (coords == geometry.end()) throw WorldOutlineError("world outline: a geometry has no \"coordinates\"");
  const bool single = jsonString(geometry, "type") == "Polygon";
  auto addPolygon = [&](const Json& rings) {
    for (const Json& ring : arrayOf(rings)) {
      for (const Json& p : arrayOf(ring)) {
        const auto [lon, lat] = LandCheck::position(p);
        minLon = std::min(minLon, lon);
        maxLon = std::max(maxLon, lon);
        minLat = std::min(minLat, lat);
        maxLat = std::max(maxLat, lat);
      }
    }
  };
  if (single) {
    addPolygon(*coords);
  } else {
    for (const Json& polygon : arrayOf(*coords)) addPolygon(polygon);
  }
  double lonSpan = maxLon - minLon;
  if (lonSpan > 180) lonSpan = 360 - lonSpan;
  return std::max(lonSpan, maxLat - minLat);
}

double minZoomForSpan(double span) {
  if (span >= 25) return 1.5;
  if (span >= 12) return 3;
  if (span >= 5) return 4;
  return 5.5;
}

std::vector<CountryLabel> buildCountryLabels(const Json& document) {
  std::vector<CountryLabel> labels;
  const Json* list = LandCheck::features(document);
  if (!list) return labels;
  static const Json kEmpty = Json::object();
  for (const Json& feature : *list) {
    if (!feature.is_object()) throw WorldOutlineError("world outline: a feature is not an object");
    const auto p = feature.find("properties");
    const Json& props = (p == feature.end() || !p->is_object()) ? kEmpty : *p;
    const std::string name = jsonString(props, "name").value_or("");
    const auto label = props.find("label");
    if (name.empty() || label == props.end() || !label->is_array() || label->size() < 2) continue;
    const auto [lon, lat] = LandCheck::position(*label);
    const auto g = feature.find("geometry");
    const std::string type = g != feature.end() ? jsonString(*g, "type").value_or("") : "";
    if (type != "Polygon" && type != "MultiPolygon") {
      throw WorldOutlineError("world outline: a named feature has no polygon geometry");
    }
    labels.push_back({{lat, lon}, name, minZoomForSpan(featureSpan(*g))});
  }
  return labels;
}

const std::vector<OceanName>& oceanNames() {
  static const std::vector<OceanName> kOceans = {
      {"Arctic Ocean", 78, -45},         {"North Atlantic Ocean", 32, -42},  {"South Atlantic Ocean", -28, -15},
      {"North Pacific Ocean", 30, -160}, {"South Pacific Ocean", -32, -125}, {"Indian Ocean", -25, 80},
      {"Southern Ocean", -53, 95},
  };
  return kOceans;
}

std::string routeSignature(const std::vector<RouteCoord>& route) {
  std::string sig;
  for (size_t i = 0; i < route.size(); ++i) {
    if (i > 0) sig += '>';
    sig += route[i].id;
  }
  return sig;
}

RouteDrawing buildRoute(const std::vector<RouteCoord>& route) {
  RouteDrawing d;
  std::vector<GeoPoint> raw;
  raw.reserve(route.size());
  for (const RouteCoord& c : route) raw.push_back({c.lat, c.lon});
  d.linePoints = densify(raw);
  d.fitPoints = unwrapLon(d.linePoints);

  std::vector<size_t> ports;
  for (size_t i = 0; i < route.size(); ++i) {
    if (route[i].kind == "port") ports.push_back(i);
  }
  struct Group {
    std::string key;
    double latSum = 0;
    double lonSum = 0;
    int count = 0;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < route.size(); ++i) {
    const RouteCoord& c = route[i];
    const GeoPoint point{c.lat, c.lon};
    if (c.kind == "port") {
      const DotRole role = i == ports.front() ? DotRole::From : i == ports.back() ? DotRole::To : DotRole::Via;
      d.dots.push_back({point, role});
      d.labels.push_back({point, c.name, false});
    } else if (c.kind == "canal" || c.kind == "cape") {
      d.dots.push_back({point, DotRole::Node});
      const size_t cut = c.name.find(" (");
      const std::string key = cut == std::string::npos ? c.name : c.name.substr(0, cut);
      auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
      if (it == groups.end()) it = groups.insert(groups.end(), Group{key});
      it->latSum += c.lat;
      it->lonSum += c.lon;
      ++it->count;
    }
  }
  for (const Group& g : groups) d.labels.push_back({{g.latSum / g.count, g.lonSum / g.count}, g.key, true});
  d.signature = routeSignature(route);
  return d;
}

}  // namespace tw::sea_distance
