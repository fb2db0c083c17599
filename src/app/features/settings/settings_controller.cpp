#include "features/settings/settings_controller.h"

#include "core/async/error_hooks.h"
#include "core/utils/log.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"

#include <QPointer>

namespace tw {

SettingsController::SettingsController(std::shared_ptr<SettingsAccount> account, QObject* parent)
    : QObject(parent), account_(account ? std::move(account) : std::make_shared<SignedOutAccount>()) {
  try {
    versionText_ = platform<PackageInfo>().versionWithBuild();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("SettingsScreen:"), QStringLiteral("version unavailable: ") + QString::fromUtf8(e.what()));
  }
  connect(account_.get(), &SettingsAccount::identityChanged, this, &SettingsController::changed);
}

QCoro::Task<SignOutOutcome> SettingsController::signOut() {
  QPointer<SettingsController> self(this);
  std::shared_ptr<SettingsAccount> account = account_;
  signingOut_ = true;
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await account->logout();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return SignOutOutcome::SignedOut;
  logLine(QStringLiteral("SettingsScreen:"), QStringLiteral("sign-out failed: ") + describeException(failure));
  if (self) {
    signingOut_ = false;
    Q_EMIT changed();
  }
  co_return SignOutOutcome::Failed;
}

QCoro::Task<> SettingsController::refreshIdentity() {
  QPointer<SettingsController> self(this);
  std::shared_ptr<SettingsAccount> account = account_;
  co_await account->refreshIdentity();
  if (self) Q_EMIT changed();
}

}  // namespace tw
