#include "app/app_routes.h"

#include "app/placeholder_screen.h"
#include "core/guide/module_guide.h"
#include "core/updates/update_service.h"
#include "features/auth/login_screen.h"
#include "features/auth/splash_screen.h"
#include "features/debug/debug_logs_screen.h"
#include "features/guide/guide_screen.h"
#include "features/hub/hub_screen.h"
#include "features/settings/company_config_screen.h"
#include "features/settings/settings_wiring.h"
#include "features/updates/update_banner.h"

#include <stdexcept>

namespace tw {
namespace {

ScreenBuilder placeholder(const QString& title, const QString& route) {
  return [title, route](const RouteContext&) { return new PlaceholderScreen(title, route); };
}

}  // namespace

RouteTable appRouteTable() { return appRouteTable(registeredHubModules()); }

RouteTable appRouteTable(HubModuleSource hubModules) {
  RouteTable t;
  t.add(QStringLiteral("/splash"), [](const RouteContext&) { return new SplashScreen; });
  t.add(QStringLiteral("/login"), [](const RouteContext&) { return new LoginScreen; });
  t.add(QStringLiteral("/settings"), [](const RouteContext&) { return new SettingsScreen(programSettingsOptions()); });
  t.add(QStringLiteral("/settings/company"), [](const RouteContext&) { return new CompanyConfigScreen; });
  t.add(QStringLiteral("/settings/cloud-sync/intro"),
        placeholder(QStringLiteral("Cloud sync"), QStringLiteral("/settings/cloud-sync/intro")));
  t.add(QStringLiteral("/settings/cloud-sync/recently-deleted"),
        placeholder(QStringLiteral("Recently deleted"), QStringLiteral("/settings/cloud-sync/recently-deleted")));
  t.add(QStringLiteral("/"), [hubModules](const RouteContext&) {
    auto* hub = new InspectionHubScreen(hubModules);
    bindUpdateBanner(hub->updateBannerArea(), UpdateService::instance());
    return hub;
  });
  t.add(QStringLiteral("/coil"), placeholder(QStringLiteral("Coil Inspection"), QStringLiteral("/coil")));
  t.add(QStringLiteral("/coil/new"), placeholder(QStringLiteral("New Job"), QStringLiteral("/coil/new")));
  t.add(QStringLiteral("/coil/list"), placeholder(QStringLiteral("Coils"), QStringLiteral("/coil/list")));
  t.add(QStringLiteral("/coil/entry/barcode"),
        placeholder(QStringLiteral("Coil Entry"), QStringLiteral("/coil/entry/barcode")));
  t.add(QStringLiteral("/coil/entry/data"),
        placeholder(QStringLiteral("Coil Entry"), QStringLiteral("/coil/entry/data")));
  t.add(QStringLiteral("/coil/past-jobs"), placeholder(QStringLiteral("Past Jobs"), QStringLiteral("/coil/past-jobs")));
  t.add(QStringLiteral("/coil/past-jobs/detail"),
        placeholder(QStringLiteral("Past Job"), QStringLiteral("/coil/past-jobs/detail")));
  t.add(QStringLiteral("/coil/job"), placeholder(QStringLiteral("Job"), QStringLiteral("/coil/job")));
  t.add(QStringLiteral("/coil/job/photos"),
        placeholder(QStringLiteral("General Photos"), QStringLiteral("/coil/job/photos")));
  t.add(QStringLiteral("/coil/job/photos/bucket"),
        placeholder(QStringLiteral("Photos"), QStringLiteral("/coil/job/photos/bucket")));
  t.add(QStringLiteral("/particulars"),
        placeholder(QStringLiteral("Ship's Particulars"), QStringLiteral("/particulars")));
  t.add(QStringLiteral("/hold-condition"),
        placeholder(QStringLiteral("Hold Condition"), QStringLiteral("/hold-condition")));
  t.add(QStringLiteral("/hold-condition/new"),
        placeholder(QStringLiteral("New Job"), QStringLiteral("/hold-condition/new")));
  t.add(QStringLiteral("/hold-condition/job"),
        placeholder(QStringLiteral("Job"), QStringLiteral("/hold-condition/job")));
  t.add(QStringLiteral("/hold-condition/area"),
        placeholder(QStringLiteral("Area"), QStringLiteral("/hold-condition/area")));
  t.add(QStringLiteral("/hold-condition/finding"),
        placeholder(QStringLiteral("Finding"), QStringLiteral("/hold-condition/finding")));
  t.add(QStringLiteral("/hold-condition/recommendations"),
        placeholder(QStringLiteral("Recommendations"), QStringLiteral("/hold-condition/recommendations")));
  t.add(QStringLiteral("/hold-condition/past-jobs"),
        placeholder(QStringLiteral("Past Jobs"), QStringLiteral("/hold-condition/past-jobs")));
  t.add(QStringLiteral("/hold-condition/past-job"),
        placeholder(QStringLiteral("Past Job"), QStringLiteral("/hold-condition/past-job")));
  t.add(QStringLiteral("/draft-survey"), placeholder(QStringLiteral("Draft Survey"), QStringLiteral("/draft-survey")));
  t.add(QStringLiteral("/draft-survey/new"),
        placeholder(QStringLiteral("New Job"), QStringLiteral("/draft-survey/new")));
  t.add(QStringLiteral("/draft-survey/job"), placeholder(QStringLiteral("Job"), QStringLiteral("/draft-survey/job")));
  t.add(QStringLiteral("/draft-survey/past-jobs"),
        placeholder(QStringLiteral("Past Jobs"), QStringLiteral("/draft-survey/past-jobs")));
  t.add(QStringLiteral("/draft-survey/past-job"),
        placeholder(QStringLiteral("Past Job"), QStringLiteral("/draft-survey/past-job")));
  t.add(QStringLiteral("/stowage"), placeholder(QStringLiteral("Stowage Plan"), QStringLiteral("/stowage")));
  t.add(QStringLiteral("/stowage/new"), placeholder(QStringLiteral("New Job"), QStringLiteral("/stowage/new")));
  t.add(QStringLiteral("/stowage/job"), placeholder(QStringLiteral("Job"), QStringLiteral("/stowage/job")));
  t.add(QStringLiteral("/stowage/setup"), placeholder(QStringLiteral("Setup"), QStringLiteral("/stowage/setup")));
  t.add(QStringLiteral("/stowage/grid"), placeholder(QStringLiteral("Distribution"), QStringLiteral("/stowage/grid")));
  t.add(QStringLiteral("/stowage/planner"), placeholder(QStringLiteral("Planner"), QStringLiteral("/stowage/planner")));
  t.add(QStringLiteral("/stowage/export"), placeholder(QStringLiteral("Export"), QStringLiteral("/stowage/export")));
  t.add(QStringLiteral("/stowage/past-jobs"),
        placeholder(QStringLiteral("Past Jobs"), QStringLiteral("/stowage/past-jobs")));
  t.add(QStringLiteral("/debug/logs"), [](const RouteContext&) { return new DebugLogsScreen; });
  t.add(QStringLiteral("/guide"), [](const RouteContext& ctx) -> QWidget* {
    if (!ctx.arguments.canConvert<ModuleGuide>()) {
      throw std::invalid_argument("The route \"/guide\" needs a ModuleGuide argument");
    }
    return new GuideScreen(ctx.arguments.value<ModuleGuide>());
  });
  return t;
}

}  // namespace tw
