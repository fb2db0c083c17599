#pragma once
// Cloud sync of the signed-in account's draft survey jobs: one cycle at a
// time lists the account's cloud jobs, brings server changes in (pull), sends
// local changes and deletes out (push), and merges a job changed on both
// sides (the copy edited last wins, the entry logs are joined). Requests made
// while a cycle runs are merged into at most one follow-up; every caller's
// task completes once the loop serving it has run its last follow-up.
//
// Jobs open in an editor (OpenJobs) are never replaced, deleted or merged: the
// server change waits as a pending update in SyncState until the last editor
// leaves. The engine works only while an account is signed in and its sync
// switch is on; timers and triggers only request cycles.
//
// Everything runs as tasks on the user-interface thread. Every collaborator
// can be injected, so two engines (two "devices") can live in one process.

#include "core/export/bundle/bundle_collaborators.h"
#include "core/jobs/job_identity.h"
#include "core/sync/sync_client.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tw {

class AuthService;
class Connectivity;
class DeviceLabel;
class JobBundleImporter;
class JobBundleWriter;
class OpenJobs;
class SqliteDatabase;
class SyncState;
template <typename T>
class SingleFlight;

class SyncEngine : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kCargoType = "draft_survey";
  static constexpr const char* kTempFolder = "cloud_sync";

  struct Options {
    // The open application database; by default AppDatabase::instance()'s,
    // failing with "AppDatabase.initialize() has not been called." before.
    std::function<SqliteDatabase&()> database;
    // By default the account service's (signedInUserId).
    UserIdReader userId;
    DeviceLabel* deviceLabel = nullptr;  // default DeviceLabel::instance()
    SyncState* state = nullptr;          // default SyncState::instance()
    OpenJobs* openJobs = nullptr;        // default OpenJobs::instance()
    // The folder of the cycles' temporary bundles; by default the private
    // temporary root joined with kTempFolder.
    std::function<QString()> tempRoot;
    // Removes a job's photo folder and saved reports after a cloud delete;
    // by default through the photo store and the saved-report repository.
    std::function<QCoro::Task<>(long long jobId)> deleteJobFiles;
    // The sync server client's settings (created on first use).
    SyncClient::Options client;
    // The bundle writer's and importer's collaborators; the importer's owner
    // of new jobs is the signed-in user id above unless given.
    JobBundleCollaborators bundles;
    std::shared_ptr<Clock> clock;  // default Clock::current() at each use
    // Where the identity changes are announced; default AuthService::instance().
    AuthService* auth = nullptr;
    // The connectivity monitor; by default the registered platform service
    // (none when there is none).
    Connectivity* connectivity = nullptr;
    std::chrono::milliseconds tickInterval{5000};
    std::chrono::milliseconds pollInterval{60000};
    std::chrono::milliseconds refreshInterval{600000};
  };

  SyncEngine();
  explicit SyncEngine(Options options, QObject* parent = nullptr);
  ~SyncEngine() override;
  SyncEngine(const SyncEngine&) = delete;
  SyncEngine& operator=(const SyncEngine&) = delete;

  // The program's engine, created on first use and never freed.
  static SyncEngine& instance();

  // Once, after the database is open: caches the device label, listens to the
  // application state, the connectivity monitor and the account identity,
  // hands OpenJobs its last-leave action and switches on when the account's
  // sync is on. A second call does nothing.
  QCoro::Task<> start();

  // A full cycle; completes when the loop serving the request has ended.
  QCoro::Task<> syncNow();
  // A cycle limited to one local job; same completion rule.
  QCoro::Task<> syncJob(long long jobId);
  // A return to the foreground requests a sync.
  void didChangeAppLifecycleState(Qt::ApplicationState state);

  // Applies a cloud update held back while the job was open: requests a
  // full cycle when one waits (repeated calls share it); else completes at
  // once.
  QCoro::Task<> applyPending(long long jobId);

  // Account-wide operations of the signed-in user.
  QCoro::Task<> setEnabled(bool on);
  QCoro::Task<int> claimUnownedDsJobs();
  int unownedDsJobCount();
  QCoro::Task<std::vector<RemoteJob>> recentlyDeleted();
  // Restores a job deleted in the cloud; this computer's own delete of it,
  // queued or remembered as sent, goes with the restore (also when the job is
  // back already), and a delete of it on its way is answered first.
  QCoro::Task<> restore(QString jobUuid);
  QCoro::Task<> deleteAllCloudData();
  QCoro::Task<> refreshLocalStatuses();
  void acknowledgeConflicts();

  // Adds the entry-log rows of tables (a job document's module tables) that
  // the local job lacks, matching surveys by server_id, in one transaction;
  // rows without a device label get fallbackLabel. The number added.
  static int unionEntryLog(SqliteDatabase& db, long long jobId, const Json& tables,
                           const std::optional<QString>& fallbackLabel);

  // The listing's fingerprint: "uuid:version:deleted_at" per job, sorted, "|"-joined.
  static QString fingerprint(const std::vector<RemoteJob>& remote);
  // The latest entry-log change of a job document, else its job row's
  // updated_at, else the epoch.
  static TimePoint lastEdit(const Json& document);
  // The document's module tables, keeping only list values and their map rows.
  static Json moduleTables(const Json& document);

  bool isActive() const { return active_; }
  // No cycle loop, status refresh or pending apply is running.
  bool isIdle() const;

 private:
  struct Scope {
    std::optional<long long> jobId;
    friend bool operator==(const Scope&, const Scope&) = default;
  };
  struct LocalJob;

  static bool covers(const Scope& running, const Scope& requested);
  QCoro::Task<> request(Scope scope);
  QCoro::Task<> loop(Scope scope);
  QCoro::Task<> cycle(Scope scope);

  QCoro::Task<> evaluate();
  void activate();
  void deactivate();
  void kick();
  void onTick();
  void onPoll();
  QCoro::Task<> onAccountMaybeChanged();
  QCoro::Task<bool> hasLocalWork(SqliteDatabase& db, long long userId);

  // Pull.
  QCoro::Task<> pull(SqliteDatabase& db, long long userId, const std::vector<RemoteJob>& remote,
                     std::map<QString, long long>& lostHeads, std::optional<QString> filter);
  // The new local id, or none when a job with the UUID appeared meanwhile.
  QCoro::Task<std::optional<long long>> importNew(SqliteDatabase& db, QString jobUuid);
  // Imports a checked one-job bundle as a new job and stamps it; the new
  // local id, or none when a job with the UUID is already here.
  QCoro::Task<std::optional<long long>> importDownloaded(SqliteDatabase& db, QString path, DownloadedBundle bundle);
  QCoro::Task<> replaceFromServer(SqliteDatabase& db, long long localId, QString jobUuid);
  QCoro::Task<> stampAfterPull(SqliteDatabase& db, long long localId, DownloadedBundle bundle);
  QCoro::Task<> deleteLocal(SqliteDatabase& db, long long localId, QString jobUuid);
  void recoverLostCloud(SqliteDatabase& db, long long userId, const std::vector<RemoteJob>& remote,
                        const QStringList& pending, const std::optional<QString>& filter);
  void queue(long long jobId, std::optional<QString> device);
  void settlePending(SqliteDatabase& db, const std::vector<long long>& jobIds);
  QCoro::Task<> runApply(long long jobId, std::weak_ptr<SingleFlight<void>> flight);

  // Push and merge.
  QCoro::Task<> push(SqliteDatabase& db, long long userId, const std::vector<RemoteJob>& remote,
                     const std::map<QString, long long>& lostHeads, std::optional<QString> filter);
  QCoro::Task<> sendDeletes(SqliteDatabase& db, const std::vector<RemoteJob>& remote);
  // A pending delete meets a cloud copy newer than the version known here.
  // False when that copy holds the content deleted here (its job fingerprint
  // is deletedFingerprint) or is this computer's own upload whose answer was
  // lost: the delete goes ahead. Otherwise the copy comes back as a local
  // job, the delete is dropped, the surveyor is told, and true. A copy of the
  // job held here again (held) takes the newer copy as its base and adds its
  // entry log to it: it never wins over the newer copy.
  QCoro::Task<bool> keepNewerCopy(SqliteDatabase& db, QString jobUuid, std::optional<LocalJob> held,
                                  std::optional<QString> deletedFingerprint);
  QCoro::Task<PushResult> putRecorded(SqliteDatabase& db, QString jobUuid, QString path, QString hash, QString label,
                                      long long expected);
  // A conflict notice for the job (named by its vessel, else its name) and
  // its status conflictResolved.
  void addNotice(SqliteDatabase& db, long long jobId, const std::optional<QString>& device, bool keptAfterDelete);
  QCoro::Task<> pushOne(SqliteDatabase& db, LocalJob job, std::optional<long long> lostVersion);
  // Packs and uploads the job; none when it was deleted here before the
  // upload could go.
  QCoro::Task<std::optional<PushResult>> exportAndPut(const LocalJob& job, QString hash, long long expected);
  void fail(SqliteDatabase& db, long long jobId, const QString& code);
  QCoro::Task<> resolveConflict(SqliteDatabase& db, LocalJob job, std::optional<QString> serverDevice);
  // Records a successful upload; false for a job deleted meanwhile, whose
  // cloud delete is then queued.
  bool stampUpload(SqliteDatabase& db, const LocalJob& job, const QString& hash, long long version);

  // Shared steps.
  SqliteDatabase& database();
  std::optional<long long> userId() const;
  SyncState& state() const;
  OpenJobs& openJobs() const;
  DeviceLabel& deviceLabel() const;
  TimePoint now() const;
  SyncClient& api();
  JobBundleWriter& writer();
  JobBundleImporter& importer();
  QCoro::Task<QString> hash(long long jobId);
  QString tempPath(const QString& jobUuid, const char* suffix) const;
  // The job document of a downloaded bundle, once its manifest proved it a
  // one-job draft survey bundle of jobUuid.
  static QCoro::Task<Json> readJobJson(QString path, QString jobUuid);
  // Refuses a downloaded bundle that is not exactly the one job asked for.
  static QCoro::Task<> checkDownloaded(QString path, QString jobUuid);
  // Imports a checked bundle over the local job (replace), nothing else.
  QCoro::Task<> importOver(QString path, long long localId);
  static std::optional<LocalJob> localById(SqliteDatabase& db, long long jobId);
  static std::optional<LocalJob> localByUuid(SqliteDatabase& db, const QString& jobUuid);

  Options options_;
  std::unique_ptr<SyncClient> api_;
  std::unique_ptr<JobBundleWriter> writer_;
  std::unique_ptr<JobBundleImporter> importer_;

  bool started_ = false;
  bool active_ = false;
  std::optional<long long> lastUserId_;
  std::unique_ptr<QTimer> tickTimer_;
  std::unique_ptr<QTimer> pollTimer_;
  std::unique_ptr<QTimer> refreshTimer_;
  std::unique_ptr<SingleFlight<void>> running_;
  std::optional<Scope> runningScope_;
  std::optional<Scope> followUp_;
  QHash<long long, std::shared_ptr<SingleFlight<void>>> applying_;
  std::optional<QString> lastFingerprint_;
  // Job UUIDs being restored, and the cloud deletes on their way, by UUID:
  // a restore waits for a delete of its job already sent, and no delete of
  // the job starts while it runs.
  QSet<QString> restoring_;
  QHash<QString, std::shared_ptr<SingleFlight<void>>> deletesInFlight_;
  // Uploads and deletes this engine made; a cycle that made any keeps no fingerprint.
  long long serverWrites_ = 0;
  int refreshing_ = 0;
};

}  // namespace tw
