#include "features/settings/settings_wiring.h"

namespace tw {

SettingsScreenOptions programSettingsOptions() {
  // One account for every settings screen of the run.
  static const std::shared_ptr<SettingsAccount> account = std::make_shared<SignedOutAccount>();
  SettingsScreenOptions options;
  options.account = account;
  return options;
}

}  // namespace tw
