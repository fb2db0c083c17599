#include "modules/stowage/screens/stowage_routes.h"

#include "app/placeholder_screen.h"
#include "modules/stowage/screens/stow_create_job_screen.h"
#include "modules/stowage/screens/stow_export_screen.h"
#include "modules/stowage/screens/stow_grid_screen.h"
#include "modules/stowage/screens/stow_home_screen.h"
#include "modules/stowage/screens/stow_job_card_screen.h"
#include "modules/stowage/screens/stow_past_jobs_screen.h"
#include "modules/stowage/screens/stow_planner_screen.h"
#include "modules/stowage/screens/stow_setup_screen.h"
#include "shell/navigator.h"

namespace tw {

QWidget* buildStowageHome(const RouteContext&) { return new StowHomeScreen; }

void addStowageRoutes(RouteTable& table) {
  table.add(routes::kStowage, buildStowageHome);
  table.add(routes::kStowageNew, [](const RouteContext&) { return new StowCreateJobScreen; });
  // The card reads its StowJob argument itself: any other argument leaves it waiting.
  table.add(
      routes::kStowageJob, [](const RouteContext&) { return new StowJobCardScreen; }, RouteArguments::Required);
  // The working screens read their job id argument themselves: any other
  // argument leaves them on their progress indicator.
  table.add(
      routes::kStowageSetup, [](const RouteContext&) { return new StowSetupScreen; }, RouteArguments::Required);
  table.add(
      routes::kStowageGrid, [](const RouteContext&) { return new StowGridScreen; }, RouteArguments::Required);
  table.add(
      routes::kStowagePlanner, [](const RouteContext&) { return new StowPlannerScreen; }, RouteArguments::Required);
  table.add(
      routes::kStowageExport, [](const RouteContext&) { return new StowExportScreen; }, RouteArguments::Required);
  table.add(routes::kStowagePastJobs, [](const RouteContext&) { return new StowPastJobsScreen; });
}

}  // namespace tw
