#include "features/settings/settings_wiring.h"

#include "core/auth/auth_service.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/updates/update_service.h"
#include "features/settings/auth_settings_account.h"
#include "features/settings/cloud_sync_settings_block.h"
#include "features/updates/update_check_tile.h"

namespace tw {

SettingsScreenOptions programSettingsOptions() {
  SettingsScreenOptions options;
  // One account for every settings screen of the run.
  static const std::shared_ptr<SettingsAccount> account =
      std::make_shared<AuthSettingsAccount>(AuthService::instance());
  options.account = account;
  options.cloudSyncBlock = []() -> QWidget* { return new CloudSyncSettingsBlock; };
  options.updateTile = []() -> QWidget* { return UpdateCheckTile::forService(UpdateService::instance()); };
  options.exportBackup = [](QWidget* screen) { return exportBackupFlow(screen); };
  options.importFromFile = [](QWidget* screen) { return importFromFileFlow(screen); };
  return options;
}

}  // namespace tw
