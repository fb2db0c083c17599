#include "modules/stowage/stowage_manifest.h"

#include "core/database/app_database.h"
#include "core/modules/active_jobs_badge.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "modules/stowage/repository/stow_job_bundle_codec.h"
#include "modules/stowage/screens/stowage_routes.h"

namespace tw {

ModuleManifest stowageManifest(AppDatabase& database) {
  ModuleManifest m;
  m.id = QStringLiteral("stowage_plan");
  m.title = QStringLiteral("Stowage Plan");
  m.icon = QStringLiteral("view_quilt");
  m.homeBuilder = buildStowageHome;
  m.route = routes::kStowage;
  m.databaseModule = std::make_shared<StowageDatabaseModule>();
  m.bundleCodec = StowJobBundleCodec::shared();
  m.badgeLoader = [db = &database]() { return loadActiveJobsBadge(db, QStringLiteral("stowage")); };
  return m;
}

ModuleManifest stowageManifest() { return stowageManifest(AppDatabase::instance()); }

}  // namespace tw
