#include "modules/steel_coil/v2/screens/steel_coil_routes.h"

#include "app/placeholder_screen.h"
#include "modules/steel_coil/v2/screens/coil_entry_screen.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_screen.h"
#include "shell/navigator.h"

namespace tw {

void addSteelCoilRoutes(RouteTable& table) {
  table.add(routes::kCoil, placeholderBuilder(QStringLiteral("Coil Inspection"), routes::kCoil));
  table.add(routes::kCoilNew, placeholderBuilder(QStringLiteral("New Job"), routes::kCoilNew));
  table.add(routes::kCoilList, placeholderBuilder(QStringLiteral("Coils"), routes::kCoilList));
  table.add(routes::kCoilEntryBarcode,
            [](const RouteContext& ctx) { return new coil::CoilEntryScreen(ctx.arguments); });
  table.add(routes::kCoilEntryData,
            [](const RouteContext& ctx) { return new coil::DataModeEntryScreen(ctx.arguments); });
  table.add(routes::kCoilPastJobs, placeholderBuilder(QStringLiteral("Past Jobs"), routes::kCoilPastJobs));
  table.add(routes::kCoilPastJobDetail, placeholderBuilder(QStringLiteral("Past Job"), routes::kCoilPastJobDetail));
  table.add(routes::kCoilJob, placeholderBuilder(QStringLiteral("Job"), routes::kCoilJob));
}

}  // namespace tw
