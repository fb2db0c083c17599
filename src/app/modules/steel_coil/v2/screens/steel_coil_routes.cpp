#include "modules/steel_coil/v2/screens/steel_coil_routes.h"

#include "app/placeholder_screen.h"
#include "modules/steel_coil/v2/screens/coil_entry_screen.h"
#include "modules/steel_coil/v2/screens/coil_home_screen.h"
#include "modules/steel_coil/v2/screens/coil_job_card_screen.h"
#include "modules/steel_coil/v2/screens/coil_list_screen.h"
#include "modules/steel_coil/v2/screens/coil_past_jobs_screen.h"
#include "modules/steel_coil/v2/screens/create_job_screen.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_screen.h"
#include "shell/navigator.h"

namespace tw {

void addSteelCoilRoutes(RouteTable& table) {
  table.add(routes::kCoil, [](const RouteContext&) { return new coil::CoilInspectionHomeScreen; });
  table.add(routes::kCoilNew, [](const RouteContext&) { return new coil::CreateJobScreen; });
  table.add(
      routes::kCoilList, [](const RouteContext&) { return new coil::CoilListScreen; }, RouteArguments::Required);
  table.add(
      routes::kCoilEntryBarcode, [](const RouteContext& ctx) { return new coil::CoilEntryScreen(ctx.arguments); },
      RouteArguments::Required);
  table.add(
      routes::kCoilEntryData, [](const RouteContext& ctx) { return new coil::DataModeEntryScreen(ctx.arguments); },
      RouteArguments::Required);
  table.add(routes::kCoilPastJobs, [](const RouteContext&) { return new coil::PastJobsScreen; });
  table.add(
      routes::kCoilPastJobDetail, [](const RouteContext&) { return new coil::PastJobDetailScreen; },
      RouteArguments::Required);
  table.add(
      routes::kCoilJob, [](const RouteContext&) { return new coil::JobCardScreen; }, RouteArguments::Required);
}

}  // namespace tw
