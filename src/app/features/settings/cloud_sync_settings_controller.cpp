/*
 * Keeps the account's two sync flags and a busy flag, and runs the steps that change them.
 * SyncState is where the flags are read, SyncEngine does the switching, claiming and deleting, and
 * refresh() copies the result back here and emits changed when something differs. toggle() and
 * deleteAll() raise busy for the length of their work and drop it on failure too. The object can
 * be destroyed during a wait, which is why a QPointer to it is tested before members are used
 * again.
 */
#include "features/settings/cloud_sync_settings_controller.h"

#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_errors.h"
#include "core/sync/sync_state.h"

#include <QPointer>

namespace tw {

CloudSyncSettingsController::CloudSyncSettingsController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  AuthService* auth = options_.auth ? options_.auth : &AuthService::instance();
  // Both readers are filled in here because userId() and hint() call them without a test, and
  // calling an empty std::function throws. The lambdas hold the bare pointer, so the account
  // service must outlive this object.
  if (!options_.userId) options_.userId = [auth] { return auth->signedInUserId(); };
  if (!options_.hasToken) options_.hasToken = [auth] { return auth->token().has_value(); };
  connect(&state(), &SyncState::changed, this, [this] { runAndForget(refresh()); });
  // A sign-in or sign-out changes the card even when the switches read the
  // same (both off before and after).
  connect(auth, &AuthService::identityChanged, this, [this] { runAndForget(refresh()); });
}

SyncEngine& CloudSyncSettingsController::engine() const {
  return options_.engine ? *options_.engine : SyncEngine::instance();
}

SyncState& CloudSyncSettingsController::state() const {
  return options_.state ? *options_.state : SyncState::instance();
}

std::optional<QString> CloudSyncSettingsController::hint() const {
  if (signedIn()) return std::nullopt;
  // A token without a user id means the sign-in exists but the account is not known yet, so the
  // advice is to refresh and not to sign in again.
  if (options_.hasToken()) {
    return QStringLiteral("Pull down to refresh your account, then cloud sync can be turned on.");
  }
  return QStringLiteral("Sign in to use cloud sync.");
}

void CloudSyncSettingsController::setBusy(bool busy) {
  busy_ = busy;
  Q_EMIT changed();
}

// Both flags are read into locals and stored together, so a redraw between the two waits cannot
// show one new and one old value. After a first sign-in as user 7 with both flags false,
// shownUser_ is still empty and differs from 7, so changed goes out and the switch replaces the
// hint.
QCoro::Task<> CloudSyncSettingsController::refresh() {
  QPointer<CloudSyncSettingsController> self(this);
  const std::optional<long long> user = userId();
  if (!user) {
    shownUser_.reset();
    enabled_ = false;
    everEnabled_ = false;
    // Emitted even when nothing here changed, since the hint also depends on the token.
    Q_EMIT changed();
    co_return;
  }
  QCoro::Task<bool> askingOn = state().isEnabled(*user);
  const bool on = co_await std::move(askingOn);
  if (!self) co_return;
  QCoro::Task<bool> askingEver = state().hasEverEnabled(*user);
  const bool ever = co_await std::move(askingEver);
  if (!self) co_return;
  // Another account (or the first after a sign-in) redraws even when its
  // switches read the same as the flags held.
  if (on != enabled_ || ever != everEnabled_ || shownUser_ != user) {
    shownUser_ = user;
    enabled_ = on;
    everEnabled_ = ever;
    Q_EMIT changed();
  }
}

QCoro::Task<> CloudSyncSettingsController::toggle(bool on, AskIntro askIntro, AskInclude askInclude) {
  const std::optional<long long> user = userId();
  if (!user || busy_) co_return;
  QPointer<CloudSyncSettingsController> self(this);
  // Raised before the intro opens, so a second click during the question is ignored.
  setBusy(true);
  try {
    if (on) {
      if (!everEnabled_) {
        QCoro::Task<bool> asking = askIntro();
        const bool yes = co_await std::move(asking);
        if (!self) co_return;
        if (!yes) {
          // The changed signal sent here also redraws the check box, which the click had already
          // ticked, as off.
          setBusy(false);
          co_return;
        }
      }
      QCoro::Task<> switching = engine().setEnabled(true);
      co_await std::move(switching);
      if (!self) co_return;
      // Runs before the offer, so the card already shows sync as on while that dialog is open.
      QCoro::Task<> refreshing = refresh();
      co_await std::move(refreshing);
      if (!self) co_return;
      QCoro::Task<> offering = maybePromptClaim(*user, std::move(askInclude));
      co_await std::move(offering);
    } else {
      QCoro::Task<> switching = engine().setEnabled(false);
      co_await std::move(switching);
      if (!self) co_return;
      QCoro::Task<> refreshing = refresh();
      co_await std::move(refreshing);
    }
  } catch (...) {
    // Busy is dropped before the error travels on; otherwise the switch and the delete row would
    // stay disabled.
    if (self) setBusy(false);
    throw;
  }
  if (self) setBusy(false);
}

QCoro::Task<> CloudSyncSettingsController::maybePromptClaim(long long user, AskInclude askInclude) {
  QPointer<CloudSyncSettingsController> self(this);
  QCoro::Task<bool> asking = state().wasClaimPrompted(user);
  if (co_await std::move(asking)) co_return;
  const int count = engine().unownedDsJobCount();
  // With no unowned jobs the account is left unmarked, so the offer can still come when sync is
  // next turned on.
  if (count == 0 || !self) co_return;
  // Marked before it is shown: the offer is made once per account.
  QCoro::Task<> marking = state().markClaimPrompted(user);
  co_await std::move(marking);
  if (!self) co_return;
  QCoro::Task<bool> offering = askInclude(count);
  const bool include = co_await std::move(offering);
  if (!include) co_return;
  QCoro::Task<int> claiming = engine().claimUnownedDsJobs();
  co_await std::move(claiming);
}

QCoro::Task<std::optional<QString>> CloudSyncSettingsController::deleteAll() {
  QPointer<CloudSyncSettingsController> self(this);
  setBusy(true);
  QString message;
  try {
    QCoro::Task<> deleting = engine().deleteAllCloudData();
    co_await std::move(deleting);
    message = QStringLiteral("Your cloud data has been deleted");
  } catch (const SyncOffline&) {
    message = QStringLiteral("You're offline — try again when connected");
  } catch (const SyncUnauthorized&) {
    // Handlers are tried from the top, so SyncException has to stay below the two specific errors
    // or it could take them first.
    message = QStringLiteral("Sign in again, then try once more");
  } catch (const SyncException&) {
    message = QStringLiteral("Couldn't reach the cloud — try again later");
  } catch (...) {
    if (self) setBusy(false);
    throw;
  }
  if (!self) co_return std::nullopt;
  setBusy(false);
  // Read again after a sync error as well, because the flags may have changed before it.
  QCoro::Task<> refreshing = refresh();
  co_await std::move(refreshing);
  if (!self) co_return std::nullopt;
  co_return message;
}

// A count of 1 gives "1 older job", 3 gives "3 older jobs". Zero does not get here, as
// maybePromptClaim() stops first.
QString CloudSyncSettingsController::includeMessage(int count) {
  if (count == 1)
    return QStringLiteral("1 older job on this device isn't linked to your account. Include it in cloud sync?");
  return QString::number(count) +
         QStringLiteral(" older jobs on this device aren't linked to your account. Include them in cloud sync?");
}

QString CloudSyncSettingsController::leaveLabel(int count) {
  return count == 1 ? QStringLiteral("Leave it") : QStringLiteral("Leave them");
}

}  // namespace tw
