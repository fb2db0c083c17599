#include "core/export/bundle/bundle_collaborators.h"

#include "core/database/app_database.h"
#include "core/modules/module_registry.h"
#include "core/utils/app_paths.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"

namespace tw {

CodecLookup registryCodecLookup() {
  return [](const QString& cargoType) { return ModuleRegistry::instance().codecFor(cargoType); };
}

JobBundleCollaborators JobBundleCollaborators::resolved() const {
  JobBundleCollaborators c = *this;
  if (!c.database && !c.connection) c.database = &AppDatabase::instance();
  if (!c.documentsRoot) c.documentsRoot = [] { return AppPaths::documentsDir(); };
  if (!c.appVersion) {
    c.appVersion = [] { return platform<PackageInfo>().versionPlusBuild(); };
  }
  if (!c.codecFor) c.codecFor = registryCodecLookup();
  if (!c.currentUserId) c.currentUserId = [] { return signedInUserId(); };
  return c;
}

SqliteDatabase& JobBundleCollaborators::handle() const {
  if (connection) return *connection;
  return (database ? *database : AppDatabase::instance()).database();
}

TimePoint JobBundleCollaborators::currentTime() const { return (now ? now : Clock::current())->now(); }

}  // namespace tw
