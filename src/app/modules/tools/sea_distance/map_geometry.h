#pragma once
// The geometry of the sea distance map, free of widgets: land shapes and
// country names read from the world outline, great-circle helpers, and the
// route turned into a line, dots and labels.

#include "core/utils/json.h"
#include "modules/tools/engine/sea_distance_engine.h"
#include "modules/tools/sea_distance/land_check.h"

#include <string>
#include <vector>

namespace tw::sea_distance {

// A geographic point in degrees, north and east positive.
struct GeoPoint {
  double lat = 0;
  double lon = 0;

  bool operator==(const GeoPoint&) const = default;
};

// One land polygon: the outer ring and its holes.
struct LandShape {
  std::vector<GeoPoint> points;
  std::vector<std::vector<GeoPoint>> holes;
};

// A country name, written from `minZoom` on.
struct CountryLabel {
  GeoPoint point;
  std::string name;
  double minZoom = 0;
};

struct OceanName {
  const char* name;
  double lat;
  double lon;
};

enum class DotRole { From, To, Via, Node };

struct RouteDot {
  GeoPoint point;
  DotRole role = DotRole::Node;
};

// A port label, or with `group` set the label of a canal or cape group.
struct RouteLabel {
  GeoPoint point;
  std::string text;
  bool group = false;
};

// Everything the map draws of one route.
struct RouteDrawing {
  std::vector<GeoPoint> linePoints;  // densified, longitudes within -180..180
  std::vector<GeoPoint> fitPoints;   // the same, longitudes made continuous
  std::vector<RouteDot> dots;
  std::vector<RouteLabel> labels;  // ports first, then groups
  std::string signature;
};

inline constexpr double kNmPerRadian = SeaDistanceEngine::kEarthRadiusNm;

// Central angle between two points in radians (haversine).
double angularDist(double lat1, double lon1, double lat2, double lon2);
// The point at `fraction` of the great circle from the first point to the second.
GeoPoint gcInterp(double lat1, double lon1, double lat2, double lon2, double fraction);
// Adds great-circle points: one per 300 NM of each leg, 1 to 64 per leg.
std::vector<GeoPoint> densify(const std::vector<GeoPoint>& points);
// The same points with longitudes made continuous across the antimeridian.
std::vector<GeoPoint> unwrapLon(const std::vector<GeoPoint>& points);

// The outline's polygons as shapes; polygons without rings are dropped.
std::vector<LandShape> buildLand(const std::vector<LandPoly>& polys);
// The larger of a geometry's longitude and latitude extents in degrees; a
// longitude extent over 180 (a shape split at the antimeridian) counts the
// short way round.
double featureSpan(const Json& geometry);
double minZoomForSpan(double span);
// Country names of the features with a non-empty "name" and a "label" point,
// in file order. Throws WorldOutlineError for a broken outline.
std::vector<CountryLabel> buildCountryLabels(const Json& document);

// The seven ocean names, in drawing order.
const std::vector<OceanName>& oceanNames();

// The route's identifiers joined by ">".
std::string routeSignature(const std::vector<RouteCoord>& route);
RouteDrawing buildRoute(const std::vector<RouteCoord>& route);

}  // namespace tw::sea_distance
