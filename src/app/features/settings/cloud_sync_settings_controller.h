#pragma once
// The "Cloud sync" section of the settings screen without widgets: the
// account's switch and whether it was ever on, the busy flag that disables
// the switch and the delete row, turning sync on (first through the intro,
// then the one-time offer to include older jobs) and off, and deleting all
// cloud data. The questions are the block's: it passes them in.

#include "core/jobs/job_identity.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class AuthService;
class SyncEngine;
class SyncState;

// What the cloud sync section works with.
struct CloudSyncSettingsOptions {
  SyncEngine* engine = nullptr;  // default SyncEngine::instance()
  SyncState* state = nullptr;    // default SyncState::instance()
  // The account service whose sign-in and sign-out redraw the section;
  // default AuthService::instance().
  AuthService* auth = nullptr;
  UserIdReader userId;             // default: the account service's signed-in user id
  std::function<bool()> hasToken;  // default: the account service holds an access token
};

class CloudSyncSettingsController : public QObject {
  Q_OBJECT
 public:
  using Options = CloudSyncSettingsOptions;
  // The intro's answer: true to turn sync on.
  using AskIntro = std::function<QCoro::Task<bool>()>;
  // The include offer for this many unowned jobs: true to include them.
  using AskInclude = std::function<QCoro::Task<bool>(int count)>;

  explicit CloudSyncSettingsController(Options options = {}, QObject* parent = nullptr);

  bool enabled() const { return enabled_; }
  bool everEnabled() const { return everEnabled_; }
  bool busy() const { return busy_; }
  bool signedIn() const { return userId().has_value(); }
  // The card's only line without a user id; none with one.
  std::optional<QString> hint() const;

  // Reads the account's switches again (also on every sync state change and
  // whenever the account service's identity changes); redraws when they or
  // the account they belong to changed.
  QCoro::Task<> refresh();
  // Turns sync on or off; ignored while busy or without a user id.
  QCoro::Task<> toggle(bool on, AskIntro askIntro, AskInclude askInclude);
  // After the surveyor confirmed: deletes all cloud data; the notice to show
  // (none when the controller is gone). Failures other than sync errors pass on.
  QCoro::Task<std::optional<QString>> deleteAll();

  // The include dialog's texts for a count of jobs.
  static QString includeMessage(int count);
  static QString leaveLabel(int count);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> maybePromptClaim(long long userId, AskInclude askInclude);
  SyncEngine& engine() const;
  SyncState& state() const;
  std::optional<long long> userId() const { return options_.userId(); }
  void setBusy(bool busy);

  Options options_;
  // The account the held flags were read for; none while nobody is signed in.
  std::optional<long long> shownUser_;
  bool enabled_ = false;
  bool everEnabled_ = false;
  bool busy_ = false;
};

}  // namespace tw
