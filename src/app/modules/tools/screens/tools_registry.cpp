#include "modules/tools/screens/tools_registry.h"

#include "modules/tools/screens/cargo_intake_screen.h"
#include "modules/tools/sea_distance/screens/sea_distance_screen.h"
#include "modules/tools/stowage_factors/screens/stowage_list_screen.h"

namespace tw {

const QList<ToolEntry>& toolsRegistry() {
  static const QList<ToolEntry> entries{
      {QStringLiteral("Cargo Intake"), QStringLiteral("scale_outlined"),
       [](const RouteContext&) { return new CargoIntakeScreen; }},
      {QStringLiteral("Sea Distance"), QStringLiteral("route_outlined"),
       [](const RouteContext&) { return new SeaDistanceScreen; }},
      {QStringLiteral("Stowage Factors"), QStringLiteral("inventory_2_outlined"),
       [](const RouteContext&) { return new StowageListScreen; }},
  };
  return entries;
}

}  // namespace tw
