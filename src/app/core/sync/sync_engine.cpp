/*
 * Keeps the signed-in user's draft survey jobs equal between the local database and the cloud.
 * Timers, application events and callers end in request(), which runs one cycle at a time: list
 * the server's jobs, pull, push, then settle the dirty marks. A job counts as changed when the
 * hash of its document differs from its stored cloud_hash. A job open in an editor is only queued,
 * and leaving it starts another sync. Copies that diverged are merged in resolveConflict. The user
 * can delete or open a job during a co_await, so the steps look again after long waits.
 */
#include "core/sync/sync_engine.h"

#include "core/async/error_hooks.h"
#include "core/async/single_flight.h"
#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/row_reader.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_manifest.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_folders.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/device_label.h"
#include "core/sync/job_content_hash.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_error_code.h"
#include "core/sync/sync_errors.h"
#include "core/sync/sync_state.h"
#include "core/sync/sync_store.h"
#include "core/utils/app_paths.h"
#include "core/utils/log.h"
#include "core/utils/time_stamps.h"
#include "platform/connectivity.h"
#include "platform/platform_registry.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace tw {

// The start-up sweep of unfinished exports looks in this folder too.
static_assert(std::string_view(SyncEngine::kTempFolder) == JobBundleWriter::kSyncFolderName);

namespace {

const QString kTag = QStringLiteral("[Sync]");

QString cargoType() { return QString::fromLatin1(SyncEngine::kCargoType); }

void log(const QString& message) { logLine(kTag, message); }

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A downloaded bundle that is not the one draft survey job it was asked for.
class UnexpectedBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The surveyor deleted the job while a step of the cycle worked on it: the
// step ends without touching the job or the cloud copy.
class DeletedMeanwhile : public std::runtime_error {
 public:
  DeletedMeanwhile() : std::runtime_error("the job was deleted here meanwhile") {}
};

// A failed removal goes unreported, so this can run inside a catch block without replacing the
// error that is being rethrown.
void deleteQuietly(const QString& path) {
  if (!path.isEmpty() && QFile::exists(path)) QFile::remove(path);
}

// Blank text counts as none: "  " gives none, " Aurora " gives "Aurora".
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

DbValue orNull(const std::optional<QString>& text) { return text ? DbValue(*text) : DbValue(DbNull{}); }

// A JSON value as text: a string as it is, anything else as compact JSON.
QString jsonText(const Json& value) {
  // The type is tested first because get<std::string>() throws on any other type. The number 7
  // becomes "7" and true becomes "true".
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// Text or none for null and absent members.
std::optional<QString> optionalJsonText(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  return jsonText(*it);
}

// Takes whole JSON numbers only: 5 gives 5, while 5.0, "5", null and an absent member give none.
std::optional<long long> jsonInteger(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<long long>();
}

// The pointer leads into the given document, so it holds only while that document lives unchanged.
// Anything that is not an array counts as no table.
const Json* tableIn(const Json& tables, const char* name) {
  if (!tables.is_object()) return nullptr;
  const auto it = tables.find(name);
  return it != tables.end() && it->is_array() ? &*it : nullptr;
}

// One entry-log row as two copies of a job share it: owner ("job" or the
// survey's server id), field, time, old and new value.
using LogKey = std::tuple<QString, QString, QString, std::optional<QString>, std::optional<QString>>;

}  // namespace

// A snapshot of one jobs row. It goes stale at the next wait, so code that is about to write or
// upload looks the row up again by id.
struct SyncEngine::LocalJob {
  long long id = 0;
  QString jobUuid;
  QString cargoType;
  std::optional<long long> ownerUserId;
  // The server version this copy was last matched with. 0, also used for a null column, means no
  // cloud copy is known, and is then the expected version of a first upload.
  long long cloudVersion = 0;
  // The content hash at the time of cloudVersion. None equals no computed hash, so such a job
  // counts as changed.
  std::optional<QString> cloudHash;
  // The encoded SyncErrorCode of the last failure. pushOne reads the hash in it to see whether the
  // same content was refused before.
  std::optional<QString> cloudError;
  std::optional<QString> name;
  std::optional<QString> vessel;
  std::optional<TimePoint> cloudSyncedAt;

  static LocalJob fromRow(const DbRow& row) {
    const RowReader r(row, "SyncEngine.LocalJob");
    LocalJob job;
    job.id = r.requiredInt("id");
    job.jobUuid = r.requiredText("job_uuid");
    job.cargoType = r.text("cargo_type").value_or(QString());
    job.ownerUserId = r.integer("owner_user_id");
    job.cloudVersion = r.integer("cloud_version").value_or(0);
    job.cloudHash = r.text("cloud_hash");
    job.cloudError = r.text("cloud_error");
    job.name = r.text("name");
    job.vessel = r.text("vessel");
    // kLocalColumns leaves this column out while refreshLocalStatuses selects it; rows of both
    // shapes come through here.
    if (row.has(QStringLiteral("cloud_synced_at"))) job.cloudSyncedAt = r.lenientDateTime("cloud_synced_at");
    return job;
  }
};

namespace {

// Must select each column that LocalJob::fromRow reads without a has() test. The blank at the end
// lets callers append their WHERE clause directly.
const QString kLocalColumns = QStringLiteral(
    "SELECT id, job_uuid, cargo_type, owner_user_id, cloud_version, cloud_hash, cloud_error, name, vessel FROM jobs ");

QCoro::Task<> defaultDeleteJobFiles(long long jobId) {
  co_await deleteJobFolders(jobId, PhotoStorageService::instance(), ReportGenerationsRepository::instance(),
                            CrashLogger::instance());
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and start.

SyncEngine::SyncEngine() : SyncEngine(Options{}) {}

SyncEngine::SyncEngine(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), running_(std::make_unique<SingleFlight<void>>()) {
  // The defaults are functions that look up their target at each call, so the constructor itself
  // opens no database and a later change of account is seen.
  if (!options_.database) options_.database = []() -> SqliteDatabase& { return AppDatabase::instance().database(); };
  if (!options_.userId) options_.userId = [] { return signedInUserId(); };
  if (!options_.tempRoot) {
    options_.tempRoot = [] { return AppPaths::tempRoot() + QLatin1Char('/') + QLatin1String(kTempFolder); };
  }
  if (!options_.deleteJobFiles) options_.deleteJobFiles = defaultDeleteJobFiles;
  // Comes after userId has its default, so bundles are written and imported for the same user that
  // the cycle works for.
  if (!options_.bundles.currentUserId) options_.bundles.currentUserId = options_.userId;
}

SyncEngine::~SyncEngine() = default;

// Created at first use and kept until the process ends, so the order in which static objects are
// destroyed does not matter to it.
SyncEngine& SyncEngine::instance() {
  static SyncEngine* engine = new SyncEngine();
  return *engine;
}

QCoro::Task<> SyncEngine::start() {
  // The flag is set before the first wait: a second call returns at once, even while the first is
  // still evaluating.
  if (started_) co_return;
  started_ = true;
  runAndForget(deviceLabel().get());
  // The cast gives null under a plain QCoreApplication, which has no application state to follow.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState appState) { didChangeAppLifecycleState(appState); });
  }
  Connectivity* connectivity = options_.connectivity;
  if (!connectivity && PlatformRegistry::instance().has<Connectivity>()) {
    connectivity = &platform<Connectivity>();
  }
  // Connectivity is optional; without it the timers and the return to the foreground still start
  // cycles. Only coming back online matters here, as going offline shows when a request of a cycle
  // fails.
  if (connectivity) {
    connect(connectivity, &Connectivity::onlineChanged, this, [this](bool online) {
      if (online) kick();
    });
  }
  AuthService* auth = options_.auth ? options_.auth : &AuthService::instance();
  connect(auth, &AuthService::identityChanged, this, [this]() { runAndForget(onAccountMaybeChanged()); });
  openJobs().setOnLastLeave([this](long long jobId) { runAndForget(applyPending(jobId)); });
  // Runs after the connections are made, so a change of account during this wait still starts an
  // evaluation of its own.
  QCoro::Task<> evaluating = evaluate();
  co_await std::move(evaluating);
}

// ---------------------------------------------------------------------------
// Collaborators.

SqliteDatabase& SyncEngine::database() { return options_.database(); }
std::optional<long long> SyncEngine::userId() const { return options_.userId(); }
SyncState& SyncEngine::state() const { return options_.state ? *options_.state : SyncState::instance(); }
OpenJobs& SyncEngine::openJobs() const { return options_.openJobs ? *options_.openJobs : OpenJobs::instance(); }
DeviceLabel& SyncEngine::deviceLabel() const {
  return options_.deviceLabel ? *options_.deviceLabel : DeviceLabel::instance();
}
TimePoint SyncEngine::now() const { return (options_.clock ? options_.clock : Clock::current())->now(); }

// Built at first use from the options, like the writer and the importer below, so an engine that
// never syncs creates none of them.
SyncClient& SyncEngine::api() {
  if (!api_) api_ = std::make_unique<SyncClient>(options_.client);
  return *api_;
}

JobBundleWriter& SyncEngine::writer() {
  if (!writer_) writer_ = std::make_unique<JobBundleWriter>(options_.bundles);
  return *writer_;
}

JobBundleImporter& SyncEngine::importer() {
  if (!importer_) importer_ = std::make_unique<JobBundleImporter>(options_.bundles);
  return *importer_;
}

// Builds the job's document anew on each call; nothing is cached. The call suspends, so callers
// must check afterwards whether the job still exists or has been opened.
QCoro::Task<QString> SyncEngine::hash(long long jobId) {
  QCoro::Task<Json> building = writer().buildJobJson(jobId);
  const Json document = co_await std::move(building);
  co_return JobContentHash::compute(document);
}

// The suffix names the step, so that an export for a push and a download for a merge of the same
// job use different files. It is added after the filtering, which would turn its dot into an
// underscore: "../a.b" with "_new.twjob" becomes "___a_b_new.twjob". Throws when the folder cannot
// be made.
QString SyncEngine::tempPath(const QString& jobUuid, const char* suffix) const {
  const QString folder = options_.tempRoot();
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create folder " + folder.toStdString());
  // A UUID from the server's listing names a file inside the folder and nowhere else.
  QString name = jobUuid;
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
    if (!kept) c = QLatin1Char('_');
  }
  return folder + QLatin1Char('/') + name + QLatin1String(suffix);
}

// Reads the row afresh at each call, which makes it the test for "still here" after a wait as well
// as the way to load a job.
std::optional<SyncEngine::LocalJob> SyncEngine::localById(SqliteDatabase& db, long long jobId) {
  if (const std::optional<DbRow> row = db.queryFirst(kLocalColumns + QStringLiteral("WHERE id = ?"), {jobId})) {
    return LocalJob::fromRow(*row);
  }
  return std::nullopt;
}

std::optional<SyncEngine::LocalJob> SyncEngine::localByUuid(SqliteDatabase& db, const QString& jobUuid) {
  if (const std::optional<DbRow> row = db.queryFirst(kLocalColumns + QStringLiteral("WHERE job_uuid = ?"), {jobUuid})) {
    return LocalJob::fromRow(*row);
  }
  return std::nullopt;
}

QCoro::Task<> SyncEngine::checkDownloaded(QString path, QString jobUuid) {
  QCoro::Task<std::unique_ptr<JobBundleReader>> opening = JobBundleReader::open(path);
  std::unique_ptr<JobBundleReader> reader = co_await std::move(opening);
  const JobBundleManifest& manifest = reader->manifest();
  // The size is tested before front() is used, which needs a non-empty list. The identity is
  // compared twice, in the manifest of the bundle and in that of its job, because the two could
  // disagree.
  const bool expected = manifest.kind() == BundleKind::job && reader->jobs().size() == 1 &&
                        manifest.jobUuid() == jobUuid && manifest.module() == cargoType() &&
                        reader->jobs().front().manifest.jobUuid() == jobUuid &&
                        reader->jobs().front().manifest.module() == cargoType();
  // Closed before the mismatch is thrown, so the caller can delete the file; some platforms refuse
  // to remove an open one.
  reader->close();
  if (!expected) {
    throw UnexpectedBundleError("the downloaded bundle is not the draft survey job " + jobUuid.toStdString() +
                                " alone");
  }
}

QCoro::Task<Json> SyncEngine::readJobJson(QString path, QString jobUuid) {
  QCoro::Task<> checking = checkDownloaded(path, jobUuid);
  co_await std::move(checking);
  QCoro::Task<std::unique_ptr<JobBundleReader>> opening = JobBundleReader::open(path);
  std::unique_ptr<JobBundleReader> reader = co_await std::move(opening);
  Json document;
  // Both ways out close the reader, as the caller deletes the file next. The result keeps only
  // "core" and "module", each an empty object when absent, so the merge helpers can look up tables
  // without a special case.
  try {
    QCoro::Task<BundleJobJson> reading = reader->readJobJson(jobUuid);
    const BundleJobJson job = co_await std::move(reading);
    const Json full = JobContentHash::documentOf(job);
    document = Json::object();
    document["core"] = full.contains("core") ? full["core"] : Json::object();
    document["module"] = full.contains("module") ? full["module"] : Json::object();
  } catch (...) {
    reader->close();
    throw;
  }
  reader->close();
  co_return document;
}

// Ends in one of three ways: a normal return when the job was replaced under its own id,
// DeletedMeanwhile when its row had vanished and the importer created a new one, or a plain error
// when neither happened. Callers stamp the job only after a normal return, and they check
// beforehand that the file holds just this job.
QCoro::Task<> SyncEngine::importOver(QString path, long long localId) {
  // Only the expected job is replaced; any other job of the file is skipped.
  ExistingJobCallback decide = [localId](ExistingJobSummary summary) -> QCoro::Task<ExistingJobDecision> {
    co_return summary.localId == localId ? ExistingJobDecision::replace : ExistingJobDecision::skip;
  };
  QCoro::Task<ImportResult> importing = importer().importFile(path, decide);
  const ImportResult result = co_await std::move(importing);
  const bool replaced = std::any_of(result.jobs.begin(), result.jobs.end(), [localId](const ImportedJob& job) {
    return job.outcome == ImportOutcome::replaced && job.localId == localId;
  });
  if (replaced) co_return;
  // Deleted here while the import read the file: the importer made it anew.
  // It stays deleted; its queued cloud delete decides what follows.
  for (const ImportedJob& job : result.jobs) {
    if (job.outcome != ImportOutcome::created || !job.localId) continue;
    database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {*job.localId});
    QCoro::Task<> removing = options_.deleteJobFiles(*job.localId);
    co_await std::move(removing);
    // Cleared last, so marks left by the import or by the delete above go as well.
    SyncStore::clearDirty(database(), *job.localId);
    throw DeletedMeanwhile();
  }
  throw std::runtime_error("the downloaded copy did not replace job " + std::to_string(localId));
}

// ---------------------------------------------------------------------------
// Turning on and off.

QCoro::Task<> SyncEngine::evaluate() {
  // Brings the engine in line with the current account and its on/off setting. It can be called at
  // any time: a change of user resets and reloads the state, and timers are touched only when the
  // setting really flips.
  const std::optional<long long> user = userId();
  if (user != lastUserId_) {
    // Stored before the waits below, so a second evaluation that starts meanwhile does not reset
    // the state for the same user again.
    lastUserId_ = user;
    state().reset();
    if (user) {
      QCoro::Task<> loading = state().loadFor(*user);
      co_await std::move(loading);
    }
  }
  bool on = false;
  if (user) {
    QCoro::Task<bool> asking = state().isEnabled(*user);
    on = co_await std::move(asking);
  }
  if (on && !active_) activate();
  if (!on && active_) deactivate();
  // Also runs when the engine was never active, as at a start with sync turned off, so the phase
  // shows disabled then too. Queued updates are taken out because no cycle would apply them.
  if (!on) {
    for (const auto& [jobId, update] : state().pendingUpdates()) state().takePendingUpdate(jobId);
    state().setPhase(SyncPhase::disabled);
  }
}

void SyncEngine::activate() {
  active_ = true;
  state().setPhase(SyncPhase::idle);
  // The timers repeat and belong to the engine. deactivate stops them by destroying them, which
  // also ends their connections.
  const auto makeTimer = [this](std::chrono::milliseconds interval, void (SyncEngine::*slot)()) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(interval);
    connect(timer.get(), &QTimer::timeout, this, slot);
    timer->start();
    return timer;
  };
  tickTimer_ = makeTimer(options_.tickInterval, &SyncEngine::onTick);
  pollTimer_ = makeTimer(options_.pollInterval, &SyncEngine::onPoll);
  refreshTimer_ = makeTimer(options_.refreshInterval, &SyncEngine::kick);
  // With no remembered listing the first cycle cannot be skipped as unchanged.
  lastFingerprint_.reset();
  // Gives the jobs a status from the database alone, without waiting for the server; the cycle
  // started by kick runs alongside.
  runAndForget(refreshLocalStatuses());
  kick();
}

// Stops new cycles from being started by timers and kicks. A cycle already under way goes on to
// its end.
void SyncEngine::deactivate() {
  active_ = false;
  tickTimer_.reset();
  pollTimer_.reset();
  refreshTimer_.reset();
}

void SyncEngine::kick() {
  if (active_) runAndForget(syncNow());
}

void SyncEngine::onTick() {
  // While a cycle runs there is no need to ask; marks it leaves behind are found by a later tick.
  if (!active_ || running_->running()) return;
  bool settled = false;
  try {
    settled = SyncStore::hasSettledDirty(database());
  } catch (const std::exception& error) {
    // Caught here because this runs as a Qt slot, and an exception must not escape into the event
    // loop. The next tick asks again.
    log(QStringLiteral("dirty check failed: ") + errorText(error));
    return;
  }
  if (settled) kick();
}

void SyncEngine::onPoll() {
  // Does not ask for local changes, since only the server's listing shows an edit made on another
  // device. The refresh timer calls kick directly instead, without the test for a running cycle,
  // and so may queue a follow-up.
  if (active_ && !running_->running()) kick();
}

QCoro::Task<> SyncEngine::onAccountMaybeChanged() {
  QCoro::Task<> evaluating = evaluate();
  co_await std::move(evaluating);
  // Needed when one user with sync on replaces another: evaluate then finds the engine active
  // already and starts nothing itself.
  kick();
}

void SyncEngine::didChangeAppLifecycleState(Qt::ApplicationState appState) {
  if (appState == Qt::ApplicationActive) kick();
}

// ---------------------------------------------------------------------------
// Request merging and the cycle.

QCoro::Task<> SyncEngine::syncNow() {
  QCoro::Task<> requesting = request(Scope{});
  co_await std::move(requesting);
}

QCoro::Task<> SyncEngine::syncJob(long long jobId) {
  QCoro::Task<> requesting = request(Scope{jobId});
  co_await std::move(requesting);
}

// Tells whether the running cycle already serves a new request. A full request is never covered,
// not even by a full cycle, since that one may have passed the changes in question. A request for
// job 7 is covered by a full cycle or by one for job 7, but not by one for job 8.
bool SyncEngine::covers(const Scope& running, const Scope& requested) {
  if (!requested.jobId) return false;
  if (!running.jobId) return true;
  return *running.jobId == *requested.jobId;
}

QCoro::Task<> SyncEngine::request(Scope scope) {
  if (running_->running() && runningScope_ && !covers(*runningScope_, scope)) {
    // A single slot stands for all waiting requests. The first keeps its scope and a different one
    // widens it to a full cycle: 7 and then 7 stays 7, while 7 and then 8 becomes a full one.
    if (!followUp_ || !(*followUp_ == scope)) followUp_ = followUp_ ? Scope{} : scope;
  }
  std::function<QCoro::Task<>()> startLoop = [this, scope]() { return loop(scope); };
  // While a loop is running this joins it, and startLoop is not used. The caller therefore waits
  // for the follow-up cycles too, including the one that serves its own request.
  QCoro::Task<> waiting = running_->run(startLoop);
  co_await std::move(waiting);
}

QCoro::Task<> SyncEngine::loop(Scope scope) {
  std::optional<Scope> next = scope;
  try {
    while (next) {
      runningScope_ = next;
      // Cleared before the cycle rather than after it, so a request that arrives during the cycle
      // is still there for the next turn.
      followUp_.reset();
      QCoro::Task<> cycling = cycle(*next);
      co_await std::move(cycling);
      next = followUp_;
    }
  } catch (...) {
    // An error that gets out of cycle ends the loop for everyone waiting on it. The scope and the
    // follow-up are dropped with it, so they cannot affect a later loop.
    runningScope_.reset();
    followUp_.reset();
    throw;
  }
  runningScope_.reset();
}

QCoro::Task<bool> SyncEngine::hasLocalWork(SqliteDatabase& db, long long user) {
  // Asked only when the listing is unchanged: true means the cycle must run in full all the same.
  if (!state().pendingUpdates().empty()) co_return true;
  if (SyncStore::hasDirty(db)) co_return true;
  if (!SyncStore::pendingDeletes(db).isEmpty()) co_return true;
  // A job that was never uploaded, or whose last error may pass, is work to do. The errors
  // too_large and bad_bundle are left out because the server would refuse the same content again;
  // an edit of such a job shows through its dirty mark instead.
  co_return db
      .queryFirst(QStringLiteral("SELECT 1 FROM jobs WHERE cargo_type = ? AND owner_user_id = ? AND job_uuid IS NOT "
                                 "NULL AND (cloud_version = 0 OR (cloud_error IS NOT NULL AND cloud_error NOT LIKE "
                                 "'too_large:%' AND cloud_error NOT LIKE 'bad_bundle:%')) LIMIT 1"),
                  {cargoType(), user})
      .has_value();
}

// Sorted, so the order in which the server lists the jobs does not matter. Job a live at version 3
// and job b at version 5 deleted at time T give "a:3:|b:5:T". The deletion time is included so
// that a delete or a restore shows even at an equal version.
QString SyncEngine::fingerprint(const std::vector<RemoteJob>& remote) {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(remote.size()));
  for (const RemoteJob& job : remote) {
    parts << job.job_uuid + QLatin1Char(':') + QString::number(job.version) + QLatin1Char(':') +
                 job.deleted_at.value_or(QString());
  }
  std::sort(parts.begin(), parts.end());
  return parts.join(QLatin1Char('|'));
}

QCoro::Task<> SyncEngine::cycle(Scope scope) {
  const std::optional<long long> user = userId();
  if (!user) {
    state().setPhase(SyncPhase::disabled);
    co_return;
  }
  // Asked here again because syncNow and syncJob can be called while the engine is not active.
  QCoro::Task<bool> asking = state().isEnabled(*user);
  if (!(co_await std::move(asking))) {
    state().setPhase(SyncPhase::disabled);
    co_return;
  }
  SqliteDatabase& db = database();
  std::optional<QString> filter;
  if (scope.jobId) {
    const std::optional<LocalJob> job = localById(db, *scope.jobId);
    // A job that is gone, belongs to another user or carries another cargo is passed over quietly.
    // The phase has not been set to syncing yet, so there is nothing to put back.
    if (!job || job->ownerUserId != user || job->cargoType != cargoType()) co_return;
    filter = job->jobUuid;
  }
  // Taken before any job is examined and given to settleDirty at the end, so that a mark set
  // during the cycle can be told from one the cycle dealt with. It comes from the store rather
  // than from now(), because the triggers stamp their rows with SQLite's clock.
  const QString cycleStart = SyncStore::now(db);
  state().setPhase(SyncPhase::syncing);

  // The queued updates this cycle can settle: those whose job was closed when it began. Updates
  // queued during the cycle are not in this list and stay queued.
  std::vector<long long> settleable;
  for (const auto& [jobId, update] : state().pendingUpdates()) {
    if (openJobs().isOpen(jobId)) continue;
    if (scope.jobId && jobId != *scope.jobId) continue;
    settleable.push_back(jobId);
  }

  try {
    QCoro::Task<std::vector<RemoteJob>> listing = api().listJobs();
    const std::vector<RemoteJob> remote = co_await std::move(listing);
    const QString print = fingerprint(remote);
    bool unchanged = false;
    // The same listing as after the last full cycle, with no local work, means nothing to pull or
    // push. This spares building and hashing the document of each job at every poll.
    if (print == lastFingerprint_) {
      QCoro::Task<bool> working = hasLocalWork(db, *user);
      unchanged = !(co_await std::move(working));
    }
    if (unchanged) {
      QCoro::Task<> marking = state().markCycleComplete(*user, now());
      co_await std::move(marking);
      state().setPhase(SyncPhase::idle);
    } else {
      const long long writesBefore = serverWrites_;
      // Jobs deleted on the server but edited here since the last sync, each with the server's
      // version. Pull fills the map and push names that version as the expected one, so the edited
      // copy replaces the deleted one.
      std::map<QString, long long> lostHeads;
      // Pull goes before push because it writes new versions and hashes to the rows, which push
      // then reads. The other way round, uploads would name outdated versions and end in
      // conflicts.
      QCoro::Task<> pulling = pull(db, *user, remote, lostHeads, filter);
      co_await std::move(pulling);
      QCoro::Task<> pushing = push(db, *user, remote, lostHeads, filter);
      co_await std::move(pushing);
      settlePending(db, settleable);
      // A cycle for one job saw the whole listing but acted on a single entry. Remembering the
      // listing would hide the changes of the other jobs from the next cycle.
      if (!scope.jobId) {
        // A listing taken before this cycle's own uploads and deletes no
        // longer describes the server: a restore could bring it back to
        // exactly that state unnoticed.
        lastFingerprint_ = serverWrites_ == writesBefore ? std::optional<QString>(print) : std::nullopt;
        QCoro::Task<> marking = state().markCycleComplete(*user, now());
        co_await std::move(marking);
      }
      state().setPhase(SyncPhase::idle);
    }
  } catch (const SyncOffline& error) {
    // Being offline or signed out is an expected state with a phase of its own, so unlike other
    // failures it is not logged.
    lastFingerprint_.reset();
    state().setPhase(SyncPhase::offline, error.detail());
  } catch (const SyncUnauthorized& error) {
    lastFingerprint_.reset();
    state().setPhase(SyncPhase::signedOut, error.detail());
  } catch (const std::exception& error) {
    // A failed cycle forgets the listing, so the next poll runs in full and
    // sends what this one settled.
    lastFingerprint_.reset();
    log(QStringLiteral("cycle failed: ") + errorText(error) + QLatin1Char('\n') + captureStack());
    state().setPhase(SyncPhase::idle, errorText(error));
  }

  try {
    // Reached after a failed cycle too. It has a catch of its own so that a database error here
    // does not end the loop and drop a waiting follow-up.
    SyncStore::settleDirty(db, cycleStart, scope.jobId);
  } catch (const std::exception& error) {
    log(QStringLiteral("settling sync_dirty failed: ") + errorText(error));
  }
}

// ---------------------------------------------------------------------------
// Pull.

QCoro::Task<> SyncEngine::pull(SqliteDatabase& db, long long user, const std::vector<RemoteJob>& remote,
                               std::map<QString, long long>& lostHeads, std::optional<QString> filter) {
  // Walks the server's list and decides for each job. A live job missing here is imported; one
  // whose version differs is queued, replaced or merged; one deleted on the server is deleted here
  // unless it was edited. An ordinary failure is recorded on its job and the walk goes on, while
  // being offline or signed out ends the cycle.
  const QStringList pendingList = SyncStore::pendingDeletes(db);
  const QSet<QString> pending(pendingList.begin(), pendingList.end());
  for (const RemoteJob& server : remote) {
    if (filter && server.job_uuid != *filter) continue;
    const std::optional<LocalJob> local = localByUuid(db, server.job_uuid);
    // The job is here under another user or cargo: it is neither touched nor imported a second
    // time.
    if (local && (local->ownerUserId != user || local->cargoType != cargoType())) continue;
    if (local) state().recordDevice(local->id, server.device_label);
    try {
      if (!server.deleted_at) {
        // Asked now, not when the walk began: a job deleted here while the
        // walk waited on another job is not brought back by it.
        if (pending.contains(server.job_uuid) || SyncStore::isDeletePending(db, server.job_uuid)) continue;
        if (!local) {
          // A job deleted here and since revived in the cloud by a later edit
          // on another device comes back with a notice; one restored
          // unchanged comes back quietly.
          const std::optional<long long> deletedAt = SyncStore::sentDeleteVersion(db, server.job_uuid);
          QCoro::Task<std::optional<long long>> importing = importNew(db, server.job_uuid);
          const std::optional<long long> created = co_await std::move(importing);
          // The record of the delete is dropped only after the import succeeded; if the import
          // throws, the next attempt can still tell a revived job from a new one. A delete
          // recorded at version 4 gives a notice when the job returns at version 6, and none when
          // it returns at 4.
          if (deletedAt) {
            SyncStore::forgetSentDelete(db, server.job_uuid);
            if (created && server.version > *deletedAt) addNotice(db, *created, server.device_label, true);
          }
          continue;
        }
        // Equal versions mean the server has nothing new. Edits made here are left to push.
        if (server.version == local->cloudVersion) continue;
        // Only logged: a lower version is then handled just like a higher one, by queueing,
        // replacing or merging.
        if (server.version < local->cloudVersion) {
          log(QStringLiteral("job %1: cloud version %2 is below local %3; the cloud copy was recreated")
                  .arg(server.job_uuid)
                  .arg(server.version)
                  .arg(local->cloudVersion));
        }
        if (openJobs().isOpen(local->id)) {
          queue(local->id, server.device_label);
          continue;
        }
        // An equal hash shows that nothing was edited here since the last sync, so the server's
        // copy may replace this one. A different hash, or none stored, leads to a merge.
        QCoro::Task<QString> hashing = hash(local->id);
        const QString current = co_await std::move(hashing);
        if (current == local->cloudHash) {
          QCoro::Task<> replacing = replaceFromServer(db, local->id, server.job_uuid);
          co_await std::move(replacing);
        } else {
          QCoro::Task<> merging = resolveConflict(db, *local, server.device_label);
          co_await std::move(merging);
        }
      } else if (local && local->cloudVersion != 0) {
        // Reached only for a copy that was once matched with the cloud. A copy at version 0 is not
        // bound to the deleted one and is left to push.
        if (openJobs().isOpen(local->id)) {
          queue(local->id, server.device_label);
          continue;
        }
        QCoro::Task<QString> hashing = hash(local->id);
        const QString current = co_await std::move(hashing);
        if (current != local->cloudHash) {
          // An edit made here wins over a delete made elsewhere: the job stays, and push sends it
          // against the version of the deleted copy.
          lostHeads[server.job_uuid] = server.version;
        } else if (openJobs().isOpen(local->id)) {
          // Opened while its document was built: the delete waits for the editor.
          queue(local->id, server.device_label);
        } else {
          QCoro::Task<> deleting = deleteLocal(db, local->id, local->jobUuid);
          co_await std::move(deleting);
        }
      }
    } catch (const SyncOffline&) {
      throw;
    } catch (const SyncUnauthorized&) {
      throw;
    } catch (const std::exception& error) {
      log(QStringLiteral("pull ") + server.job_uuid + QStringLiteral(" failed: ") + errorText(error) +
          QLatin1Char('\n') + captureStack());
      // A failed import of a new job has no row to mark. For a job that is here the stored error
      // also makes hasLocalWork report work, so the next cycle tries again even if the listing
      // stays the same.
      if (local) {
        const bool noFolder = dynamic_cast<const PrivateFolderError*>(&error) != nullptr;
        db.execute(
            QStringLiteral("UPDATE jobs SET cloud_error = ? WHERE id = ?"),
            {QString::fromLatin1(noFolder ? SyncErrorCode::kNoPrivateFolder : SyncErrorCode::kPullFailed), local->id});
        state().setJobStatus(local->id, JobSyncStatus::error);
      }
    }
  }
  // Runs after the walk and before push, which reads the rows afresh and so uploads the jobs reset
  // here within the same cycle.
  recoverLostCloud(db, user, remote, pendingList, filter);
  if (!filter) {
    // A delete the server has forgotten can no longer be revived there.
    QStringList listed;
    for (const RemoteJob& job : remote) listed << job.job_uuid;
    SyncStore::forgetSentDeletesExcept(db, listed);
  }
}

QCoro::Task<std::optional<long long>> SyncEngine::importNew(SqliteDatabase& db, QString jobUuid) {
  // Downloads, checks and imports one job, and removes the file whether that succeeds or not. A
  // result of none means the importer created no job.
  const QString path = tempPath(jobUuid, "_new.twjob");
  std::optional<long long> created;
  try {
    QCoro::Task<DownloadedBundle> downloading = api().downloadJob(jobUuid, path);
    const DownloadedBundle bundle = co_await std::move(downloading);
    QCoro::Task<> checking = checkDownloaded(path, jobUuid);
    co_await std::move(checking);
    QCoro::Task<std::optional<long long>> importing = importDownloaded(db, path, bundle);
    created = co_await std::move(importing);
  } catch (...) {
    deleteQuietly(path);
    throw;
  }
  deleteQuietly(path);
  co_return created;
}

QCoro::Task<std::optional<long long>> SyncEngine::importDownloaded(SqliteDatabase& db, QString path,
                                                                   DownloadedBundle bundle) {
  // A job that turns out to exist already is left as it is, for example when it was imported from
  // a file during the download.
  ExistingJobCallback skip = [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> {
    co_return ExistingJobDecision::skip;
  };
  QCoro::Task<ImportResult> importing = importer().importFile(path, skip);
  const ImportResult result = co_await std::move(importing);
  std::optional<long long> newId;
  for (const ImportedJob& job : result.jobs) {
    if (job.outcome == ImportOutcome::created) {
      newId = job.localId;
      break;
    }
  }
  // Only a job made from this bundle is stamped. Putting the bundle's version on a job the
  // importer skipped would make different content look synced.
  if (newId) {
    QCoro::Task<> stamping = stampAfterPull(db, *newId, bundle);
    co_await std::move(stamping);
  }
  co_return newId;
}

QCoro::Task<> SyncEngine::replaceFromServer(SqliteDatabase& db, long long localId, QString jobUuid) {
  const QString path = tempPath(jobUuid, "_replace.twjob");
  state().setJobStatus(localId, JobSyncStatus::syncing);
  // A merge is postponed until the try block has ended and the download is deleted;
  // resolveConflict fetches its own copy.
  std::optional<LocalJob> changedMeanwhile;
  std::optional<QString> serverDevice;
  try {
    QCoro::Task<DownloadedBundle> downloading = api().downloadJob(jobUuid, path);
    const DownloadedBundle bundle = co_await std::move(downloading);
    serverDevice = bundle.device_label;
    QCoro::Task<> checking = checkDownloaded(path, jobUuid);
    co_await std::move(checking);
    const std::optional<LocalJob> local = localById(db, localId);
    std::optional<QString> current;
    // The caller's comparison is older than the download, so the hash is taken again. Hashing
    // waits as well, which is why the tests below read the row and the open jobs once more:
    // deleted, opened, changed, and only when none applies is the job overwritten.
    if (local && !openJobs().isOpen(localId)) {
      QCoro::Task<QString> hashing = hash(localId);
      current = co_await std::move(hashing);
    }
    if (!localById(db, localId)) {
      // Deleted during the download: its queued cloud delete decides.
      state().forgetJob(localId);
    } else if (openJobs().isOpen(localId)) {
      // Opened during the download: the editor's typing is never overwritten.
      queue(localId, bundle.device_label);
    } else if (current != local->cloudHash) {
      // Changed here during the download: merged, never overwritten.
      changedMeanwhile = local;
    } else {
      QCoro::Task<> replacing = importOver(path, localId);
      co_await std::move(replacing);
      QCoro::Task<> stamping = stampAfterPull(db, localId, bundle);
      co_await std::move(stamping);
    }
  } catch (const DeletedMeanwhile&) {
    // importOver has already removed the copy it created, so only the state remains to be cleared.
    // The code after the handlers then deletes the file.
    state().forgetJob(localId);
  } catch (...) {
    deleteQuietly(path);
    throw;
  }
  deleteQuietly(path);
  if (changedMeanwhile) {
    QCoro::Task<> merging = resolveConflict(db, *changedMeanwhile, serverDevice);
    co_await std::move(merging);
  }
}

QCoro::Task<> SyncEngine::stampAfterPull(SqliteDatabase& db, long long localId, DownloadedBundle bundle) {
  // Hashes the job as the database holds it after the import, because that is what later cycles
  // will hash and compare.
  QCoro::Task<QString> hashing = hash(localId);
  const QString current = co_await std::move(hashing);
  SyncStore::stamp(db, localId, current, bundle.version);
  // The import writes to the job's tables and may have marked it dirty. Without this the server's
  // own change would look like a local edit.
  SyncStore::clearDirty(db, localId);
  state().takePendingUpdate(localId);
  state().recordSynced(localId, now(), bundle.device_label);
  state().setJobStatus(localId, JobSyncStatus::synced);
}

QCoro::Task<> SyncEngine::deleteLocal(SqliteDatabase& db, long long localId, QString jobUuid) {
  // Not the repository's delete: a job the server deleted queues no cloud delete.
  db.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {localId});
  // The row is already gone when the files are removed. If that fails, stray files may remain, but
  // no job is left without its files.
  SyncStore::forgetUploadAttempts(db, jobUuid);
  QCoro::Task<> removing = options_.deleteJobFiles(localId);
  co_await std::move(removing);
  SyncStore::clearDirty(db, localId);
  state().forgetJob(localId);
}

void SyncEngine::recoverLostCloud(SqliteDatabase& db, long long user, const std::vector<RemoteJob>& remote,
                                  const QStringList& pending, const std::optional<QString>& filter) {
  // The listing names deleted jobs too, with a deleted_at, so a synced job missing from it is
  // unknown to the server altogether. Its row goes back to the state of a job never uploaded: a
  // copy at version 5 becomes version 0 without a hash, which push sends as new.
  QSet<QString> listed;
  for (const RemoteJob& job : remote) listed.insert(job.job_uuid);
  QString sql = QStringLiteral(
      "SELECT id, job_uuid FROM jobs WHERE cargo_type = ? AND owner_user_id = ? AND cloud_version > 0 AND job_uuid IS "
      "NOT NULL");
  DbParams params{cargoType(), user};
  if (filter) {
    sql += QStringLiteral(" AND job_uuid = ?");
    params.push_back(*filter);
  }
  for (const DbRow& row : db.query(sql, params)) {
    const RowReader r(row, "SyncEngine.lostCloud");
    const long long id = r.requiredInt("id");
    const QString uuid = r.requiredText("job_uuid");
    if (listed.contains(uuid) || pending.contains(uuid)) continue;
    log(QStringLiteral("job ") + uuid + QStringLiteral(" is gone from the cloud; re-creating it"));
    db.execute(QStringLiteral("UPDATE jobs SET cloud_version = 0, cloud_hash = NULL, cloud_synced_at = NULL, "
                              "cloud_error = NULL WHERE id = ?"),
               {id});
    state().setJobStatus(id, JobSyncStatus::waiting);
  }
}

// Remembers only that the server has something different, not its content. The later sync
// downloads again and decides afresh.
void SyncEngine::queue(long long jobId, std::optional<QString> device) {
  state().queueUpdate(PendingUpdate{jobId, std::move(device)});
  state().setJobStatus(jobId, JobSyncStatus::waiting);
}

void SyncEngine::settlePending(SqliteDatabase& db, const std::vector<long long>& jobIds) {
  for (const long long jobId : jobIds) {
    // Opened again during the cycle: its update keeps waiting.
    if (openJobs().isOpen(jobId)) continue;
    std::optional<QString> stored;
    if (const std::optional<DbRow> row =
            db.queryFirst(QStringLiteral("SELECT cloud_error FROM jobs WHERE id = ?"), {jobId})) {
      stored = row->asText(QStringLiteral("cloud_error"));
    }
    const std::optional<SyncErrorCode> code = SyncErrorCode::parse(stored);
    // The update is taken out when the job has no error or one that a retry cannot cure. With an
    // error that may pass it stays, and a queued update alone makes hasLocalWork report work for
    // the next cycle.
    if (!code || code->permanent()) state().takePendingUpdate(jobId);
  }
}

QCoro::Task<> SyncEngine::applyPending(long long jobId) {
  // Holds at most one flight for each job, so leaving the same job again while it is being applied
  // joins the sync in progress.
  std::shared_ptr<SingleFlight<void>> flight = applying_.value(jobId);
  if (!flight) {
    if (state().pendingUpdates().count(jobId) == 0) co_return;
    flight = std::make_shared<SingleFlight<void>>();
    applying_.insert(jobId, flight);
    // The listing that led to the queueing may be the remembered one; forgetting it makes the
    // coming cycle run in full.
    lastFingerprint_.reset();
  }
  // Held weakly, since a strong pointer inside the function given to the flight could keep the
  // flight alive through itself.
  std::weak_ptr<SingleFlight<void>> held = flight;
  std::function<QCoro::Task<>()> startSync = [this, jobId, held]() { return runApply(jobId, held); };
  QCoro::Task<> waiting = flight->run(startSync);
  co_await std::move(waiting);
}

QCoro::Task<> SyncEngine::runApply(long long jobId, std::weak_ptr<SingleFlight<void>> flight) {
  // Leaves the map on completion, whatever the outcome.
  const auto finish = [this, jobId, &flight]() {
    // Removes the entry only while it is still this flight, so a newer one under the same id
    // stays. The reference to flight holds across the wait because parameters live in the
    // coroutine's frame.
    if (applying_.value(jobId) == flight.lock()) applying_.remove(jobId);
  };
  try {
    QCoro::Task<> syncing = syncNow();
    co_await std::move(syncing);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---------------------------------------------------------------------------
// Push.

QCoro::Task<> SyncEngine::push(SqliteDatabase& db, long long user, const std::vector<RemoteJob>& remote,
                               const std::map<QString, long long>& lostHeads, std::optional<QString> filter) {
  // A cycle for one job leaves the queued deletes to the next full cycle. In a full one they go
  // first, so a copy that keepNewerCopy merged or imported is already in the rows read below.
  if (!filter) {
    QCoro::Task<> deleting = sendDeletes(db, remote);
    co_await std::move(deleting);
  }
  // A job with a queued delete is not uploaded, which would put content into the cloud that is due
  // to be deleted.
  QString sql = kLocalColumns + QStringLiteral(
                                    "WHERE cargo_type = ? AND owner_user_id = ? AND job_uuid IS NOT NULL AND job_uuid "
                                    "NOT IN (SELECT job_uuid FROM sync_pending_deletes) ");
  DbParams params{cargoType(), user};
  if (filter) {
    sql += QStringLiteral("AND job_uuid = ? ");
    params.push_back(*filter);
  }
  sql += QStringLiteral("ORDER BY id");
  // All rows are read before the first upload. A later job may have been deleted by its turn,
  // which is why exportAndPut looks for its row again before sending.
  const std::vector<DbRow> rows = db.query(sql, params);
  for (const DbRow& row : rows) {
    LocalJob job = LocalJob::fromRow(row);
    const auto lost = lostHeads.find(job.jobUuid);
    QCoro::Task<> pushing =
        pushOne(db, std::move(job), lost == lostHeads.end() ? std::nullopt : std::optional<long long>(lost->second));
    co_await std::move(pushing);
    // A large first sync leaves the window responsive.
    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
  }
}

QCoro::Task<> SyncEngine::sendDeletes(SqliteDatabase& db, const std::vector<RemoteJob>& remote) {
  // The pointers lead into the listing, which belongs to cycle and outlives this map.
  std::map<QString, const RemoteJob*> listed;
  for (const RemoteJob& job : remote) listed[job.job_uuid] = &job;
  for (const SyncStore::PendingDelete& pending : SyncStore::pendingDeleteEntries(db)) {
    const QString& uuid = pending.jobUuid;
    // Restored meanwhile (its delete is no longer queued) or being restored.
    if (restoring_.contains(uuid) || !SyncStore::isDeletePending(db, uuid)) continue;
    const auto found = listed.find(uuid);
    const RemoteJob* server = found == listed.end() ? nullptr : found->second;
    // True only for a live copy beyond the version known when the delete was made: known 3 and
    // listed 5 is newer, while listed 3, an already deleted copy or an unknown version is not.
    const bool newer = server && !server->deleted_at && pending.knownVersion && server->version > *pending.knownVersion;
    // A job held here again (imported from a file after its delete, say) is
    // never deleted in the cloud by that delete.
    const std::optional<LocalJob> held = localByUuid(db, uuid);
    if (held && !newer) {
      log(QStringLiteral("delete ") + uuid + QStringLiteral(" dropped: the job is here"));
      SyncStore::settleDelete(db, uuid);
      continue;
    }
    // An edit wins over a delete: a live copy newer than the version known
    // here when the job was deleted is not deleted unless it is this
    // computer's own upload. A delete without a known version (queued by an
    // earlier version of the program) is sent as it always was.
    if (newer) {
      bool kept = true;
      try {
        QCoro::Task<bool> keeping = keepNewerCopy(db, uuid, held, pending.fingerprint);
        kept = co_await std::move(keeping);
      } catch (const SyncOffline&) {
        throw;
      } catch (const SyncUnauthorized&) {
        throw;
      } catch (const std::exception& error) {
        log(QStringLiteral("delete ") + uuid + QStringLiteral(" held back, kept for retry: ") + errorText(error));
        // The delete stays queued. Sending it without having seen the newer copy could destroy an
        // edit made elsewhere.
        continue;
      }
      // When the copy need not be kept, control falls through and the delete is sent as usual.
      if (kept) continue;
    }
    bool done = false;
    // Entered in the map before the request starts, so that restore can find the delete and wait
    // for it. The guard takes it out again however this turn ends, exceptions included.
    auto sending = std::make_shared<SingleFlight<void>>();
    deletesInFlight_.insert(uuid, sending);
    const auto sent = qScopeGuard([this, uuid] { deletesInFlight_.remove(uuid); });
    try {
      std::function<QCoro::Task<>()> send = [this, uuid]() { return api().deleteJob(uuid); };
      QCoro::Task<> deleting = sending->run(send);
      co_await std::move(deleting);
      ++serverWrites_;
      done = true;
    } catch (const SyncNotFound&) {
      // The server has no such job, which is what the delete wanted.
      done = true;
    } catch (const SyncOffline&) {
      throw;
    } catch (const SyncUnauthorized&) {
      throw;
    } catch (const SyncException& error) {
      log(QStringLiteral("delete ") + uuid + QStringLiteral(" failed, kept for retry: ") + errorText(error));
    }
    if (!done) continue;
    // The delete leaves the queue only once the server has answered. The version from the listing
    // is then kept, so pull can tell a job revived by a later edit from one restored unchanged; a
    // job that was not listed has no version to keep.
    SyncStore::settleDelete(db, uuid);
    if (server) SyncStore::recordSentDelete(db, uuid, server->version);
  }
}

QCoro::Task<bool> SyncEngine::keepNewerCopy(SqliteDatabase& db, QString jobUuid, std::optional<LocalJob> held,
                                            std::optional<QString> deletedFingerprint) {
  // True means the delete must not be sent now, because the newer copy was taken over here or
  // waits for an editor. False lets sendDeletes go on: the copy holds just what was deleted, or it
  // is an upload this computer attempted itself.
  const QString path = tempPath(jobUuid, "_kept.twjob");
  bool kept = false;
  try {
    QCoro::Task<DownloadedBundle> downloading = api().downloadJob(jobUuid, path);
    const DownloadedBundle bundle = co_await std::move(downloading);
    QCoro::Task<Json> reading = readJobJson(path, jobUuid);
    const Json document = co_await std::move(reading);
    // The row is looked up again because the download took time. A job that vanished meanwhile is
    // treated as not held and goes on to the last two tests.
    if (held && localById(db, held->id) && openJobs().isOpen(held->id)) {
      // Open in an editor: the newer copy waits, and so does the delete.
      queue(held->id, bundle.device_label);
      kept = true;
    } else if (held && localById(db, held->id)) {
      // The copy held here never wins over the newer one: that is its base
      // now, and the copy held here adds what its entry log records.
      log(QStringLiteral("job %1: changed in the cloud (version %2) after it was deleted here; kept as the base of "
                         "the copy held here")
              .arg(jobUuid)
              .arg(bundle.version));
      // Built before importOver replaces the rows, since the entries added below can only come
      // from this document.
      QCoro::Task<Json> building = writer().buildJobJson(held->id);
      const Json heldDoc = co_await std::move(building);
      QCoro::Task<> replacing = importOver(path, held->id);
      co_await std::move(replacing);
      // Stamped before the log entries are added, so cloud_hash describes the server's copy alone.
      // If entries are added, the hash differs and the push that follows uploads the result.
      QCoro::Task<> stamping = stampAfterPull(db, held->id, bundle);
      co_await std::move(stamping);
      QCoro::Task<QString> labelling = deviceLabel().get();
      const QString myLabel = co_await std::move(labelling);
      unionEntryLog(db, held->id, moduleTables(heldDoc), myLabel);
      // The delete leaves the queue only after the merge is complete; an error before this point
      // keeps it for another try.
      SyncStore::settleDelete(db, jobUuid);
      addNotice(db, held->id, bundle.device_label, true);
      kept = true;
    } else if (deletedFingerprint && JobContentHash::fingerprint(document) == *deletedFingerprint) {
      // Newer only in its version (another device merged with this
      // computer's last upload, say): it holds what was deleted here, so
      // deleting it loses nothing.
      log(QStringLiteral("job %1: the cloud copy (version %2) holds what was deleted here; deleted")
              .arg(jobUuid)
              .arg(bundle.version));
    } else if (!SyncStore::wasUploadAttempted(db, jobUuid, JobContentHash::compute(document))) {
      // The content hash of a bundle read back equals the one computed from
      // the database when it was written, on this computer only: this copy is
      // not this computer's own upload whose answer was lost.
      log(QStringLiteral("job %1: changed in the cloud (version %2) after it was deleted here; kept")
              .arg(jobUuid)
              .arg(bundle.version));
      QCoro::Task<std::optional<long long>> importing = importDownloaded(db, path, bundle);
      const std::optional<long long> created = co_await std::move(importing);
      SyncStore::settleDelete(db, jobUuid);
      // The importer may have skipped the job because it exists here by now. The delete is settled
      // then too, but without a notice.
      if (created) addNotice(db, *created, bundle.device_label, true);
      kept = true;
    }
  } catch (...) {
    deleteQuietly(path);
    throw;
  }
  deleteQuietly(path);
  co_return kept;
}

void SyncEngine::addNotice(SqliteDatabase& db, long long jobId, const std::optional<QString>& device,
                           bool keptAfterDelete) {
  const std::optional<LocalJob> job = localById(db, jobId);
  if (!job) return;
  state().setJobStatus(jobId, JobSyncStatus::conflictResolved);
  // The first text that is not blank wins: vessel "  " with name "Trip 4" shows "Trip 4", and two
  // blank ones show "A job".
  const QString vessel = nonEmpty(job->vessel).value_or(nonEmpty(job->name).value_or(QStringLiteral("A job")));
  state().addConflictNotice(
      ConflictNotice{nonEmpty(device), jobId, vessel,
                     keptAfterDelete ? ConflictNotice::Kind::keptAfterDelete : ConflictNotice::Kind::merged});
}

QCoro::Task<PushResult> SyncEngine::putRecorded(SqliteDatabase& db, QString jobUuid, QString path, QString hash,
                                                QString label, long long expected) {
  // Recorded before anything is sent: the server may store the upload even
  // when its answer never arrives.
  SyncStore::recordUploadAttempt(db, jobUuid, hash);
  QCoro::Task<PushResult> putting = api().putJob(jobUuid, path, hash, label, expected);
  const PushResult result = co_await std::move(putting);
  // Counted so that cycle does not remember the listing it fetched before this upload.
  ++serverWrites_;
  co_return result;
}

QCoro::Task<> SyncEngine::pushOne(SqliteDatabase& db, LocalJob job, std::optional<long long> lostVersion) {
  // Hashes the job first and returns early when nothing changed or the same content was already
  // refused for good. Otherwise it uploads against an expected version and stamps the row, or
  // hands a conflict to resolveConflict. Only being offline or signed out leaves this method as an
  // error from the upload, so one bad job does not stop the others.
  QString current;
  try {
    QCoro::Task<QString> hashing = hash(job.id);
    current = co_await std::move(hashing);
  } catch (const std::exception& error) {
    log(QStringLiteral("hash of job %1 failed: ").arg(job.id) + errorText(error));
    SyncStore::setError(db, job.id, QString::fromLatin1(SyncErrorCode::kExportFailed));
    state().setJobStatus(job.id, JobSyncStatus::error);
    co_return;
  }

  // A job whose cloud copy was deleted is sent even if its hash matches, because the server needs
  // it again.
  if (current == job.cloudHash && !lostVersion) {
    SyncStore::clearDirty(db, job.id);
    const std::optional<JobSyncStatus> status = state().statusOf(job.id);
    // These two statuses tell the user something and must outlast an unchanged cycle: a merge
    // notice, and an update waiting for an open editor.
    if (status == JobSyncStatus::conflictResolved) co_return;
    if (state().pendingUpdates().count(job.id) > 0 && openJobs().isOpen(job.id)) co_return;
    state().setJobStatus(job.id, job.cloudError ? JobSyncStatus::error : JobSyncStatus::synced);
    co_return;
  }

  const std::optional<SyncErrorCode> refused = SyncErrorCode::parse(job.cloudError);
  // The stored error carries the hash of the refused content. With the same hash the upload is not
  // repeated; any edit gives another hash and a new try.
  if (refused && refused->permanent() && refused->hash == current) {
    state().setJobStatus(job.id, JobSyncStatus::error);
    co_return;
  }

  state().setJobStatus(job.id, JobSyncStatus::syncing);
  const long long expected = lostVersion ? *lostVersion : job.cloudVersion;
  try {
    // The handlers only set flags because C++ allows no co_await inside a catch block; the retry
    // and the merge follow after it.
    std::optional<PushResult> result;
    bool retryAsNew = false;
    bool conflicted = false;
    std::optional<QString> serverDevice;
    try {
      QCoro::Task<std::optional<PushResult>> putting = exportAndPut(job, current, expected);
      result = co_await std::move(putting);
    } catch (const SyncConflict& conflict) {
      // A conflict at version 0 means the server has no copy to conflict with. If version 5 was
      // expected, the job is sent once more as new, with 0; an answer of version 7 leads to a
      // merge instead.
      retryAsNew = conflict.version == 0 && expected != 0;
      conflicted = !retryAsNew;
      serverDevice = conflict.device_label;
    }
    if (retryAsNew) {
      try {
        QCoro::Task<std::optional<PushResult>> putting = exportAndPut(job, current, 0);
        result = co_await std::move(putting);
      } catch (const SyncConflict& conflict) {
        conflicted = true;
        serverDevice = conflict.device_label;
      }
    }
    if (conflicted) {
      QCoro::Task<> merging = resolveConflict(db, job, serverDevice);
      co_await std::move(merging);
      co_return;
    }
    if (!result) {
      // Deleted here before its upload went: its queued cloud delete decides.
      state().forgetJob(job.id);
      co_return;
    }
    QCoro::Task<QString> labelling = deviceLabel().get();
    const QString myLabel = co_await std::move(labelling);
    // False means the job was deleted during the upload, and stampUpload has already cleared its
    // state.
    if (stampUpload(db, job, current, result->version)) {
      state().recordSynced(job.id, now(), myLabel);
      state().setJobStatus(job.id, JobSyncStatus::synced);
    }
  } catch (const SyncOffline&) {
    // The job itself is not at fault, so it waits without a stored error. The rethrow ends the
    // push, as the remaining jobs would fail the same way.
    state().setJobStatus(job.id, JobSyncStatus::waiting);
    throw;
  } catch (const SyncUnauthorized&) {
    state().setJobStatus(job.id, JobSyncStatus::waiting);
    throw;
  } catch (const SyncTooLarge&) {
    // The hash goes into the code so that the next cycle recognises the same content. These
    // handlers must stand before the general ones below, as the first one that matches is taken.
    fail(db, job.id, SyncErrorCode{QString::fromLatin1(SyncErrorCode::kTooLarge), current}.encode());
  } catch (const SyncBadBundle&) {
    fail(db, job.id, SyncErrorCode{QString::fromLatin1(SyncErrorCode::kBadBundle), current}.encode());
  } catch (const UnexpectedBundleError& error) {
    log(QStringLiteral("push ") + job.jobUuid + QStringLiteral(" failed: ") + errorText(error));
    fail(db, job.id, QString::fromLatin1(SyncErrorCode::kPullFailed));
  } catch (const SyncException& error) {
    log(QStringLiteral("push ") + job.jobUuid + QStringLiteral(" failed: ") + errorText(error));
    fail(db, job.id, QString::fromLatin1(SyncErrorCode::kServerError));
  } catch (const PrivateFolderError& error) {
    log(QStringLiteral("push ") + job.jobUuid + QStringLiteral(" failed: ") + errorText(error));
    fail(db, job.id, QString::fromLatin1(SyncErrorCode::kNoPrivateFolder));
  } catch (const std::exception& error) {
    log(QStringLiteral("push ") + job.jobUuid + QStringLiteral(" failed: ") + errorText(error) + QLatin1Char('\n') +
        captureStack());
    fail(db, job.id, QString::fromLatin1(SyncErrorCode::kExportFailed));
  }
}

bool SyncEngine::stampUpload(SqliteDatabase& db, const LocalJob& job, const QString& hash, long long version) {
  // A failed stamp is how a missing row shows. The delete is queued with the version just
  // uploaded, so sendDeletes does not take this computer's own upload for a newer edit.
  if (SyncStore::stamp(db, job.id, hash, version)) {
    SyncStore::clearDirty(db, job.id);
    return true;
  }
  // Deleted while its upload ran: the copy just made in the cloud goes too.
  SyncStore::enqueueDelete(db, job.jobUuid, version);
  SyncStore::clearDirty(db, job.id);
  state().forgetJob(job.id);
  return false;
}

QCoro::Task<std::optional<PushResult>> SyncEngine::exportAndPut(const LocalJob& job, QString hash, long long expected) {
  // Gives none when the job was deleted before sending, and passes conflicts on to pushOne. The
  // file is removed on each way out.
  const QString path = tempPath(job.jobUuid, "_push.twjob");
  std::optional<PushResult> result;
  try {
    QCoro::Task<ExportResult> exporting = writer().exportJob(job.id, path);
    co_await std::move(exporting);
    QCoro::Task<QString> labelling = deviceLabel().get();
    const QString label = co_await std::move(labelling);
    // Deleted here while it was packed: the deleted content is not sent.
    if (localById(database(), job.id)) {
      QCoro::Task<PushResult> putting = putRecorded(database(), job.jobUuid, path, hash, label, expected);
      result = co_await std::move(putting);
    }
  } catch (...) {
    deleteQuietly(path);
    throw;
  }
  deleteQuietly(path);
  co_return result;
}

void SyncEngine::fail(SqliteDatabase& db, long long jobId, const QString& code) {
  // The row keeps the code across restarts, where refreshLocalStatuses reads it back; the state
  // shows it now.
  SyncStore::setError(db, jobId, code);
  state().recordError(jobId, code);
  state().setJobStatus(jobId, JobSyncStatus::error);
}

QCoro::Task<> SyncEngine::resolveConflict(SqliteDatabase& db, LocalJob job, std::optional<QString> serverDevice) {
  // A merge rewrites the job's rows, so it never starts under an open editor.
  if (openJobs().isOpen(job.id)) {
    queue(job.id, serverDevice);
    co_return;
  }
  const QString serverPath = tempPath(job.jobUuid, "_server.twjob");
  const QString mergedPath = tempPath(job.jobUuid, "_merged.twjob");
  // May run more than once on the same way out, as deleteQuietly passes over files that are not
  // there.
  const auto cleanUp = [&serverPath, &mergedPath]() {
    deleteQuietly(serverPath);
    deleteQuietly(mergedPath);
  };
  // The surveyor may delete the job while the merge runs: from then on no
  // part of its local copy goes to the cloud.
  const auto deletedHere = [this, &db, &job, &cleanUp]() {
    // Does more than test: when the job is gone it also clears the state and the files, so the
    // caller only has to return.
    if (localById(db, job.id)) return false;
    state().forgetJob(job.id);
    cleanUp();
    return true;
  };
  state().setJobStatus(job.id, JobSyncStatus::syncing);
  try {
    DownloadedBundle bundle;
    bool gone = false;
    try {
      QCoro::Task<DownloadedBundle> downloading = api().downloadJob(job.jobUuid, serverPath);
      bundle = co_await std::move(downloading);
    } catch (const SyncNotFound&) {
      // The cloud copy vanished between the conflict and the download. There is nothing to merge
      // with, so the job waits for a later cycle.
      gone = true;
    }
    if (gone) {
      state().setJobStatus(job.id, JobSyncStatus::waiting);
      cleanUp();
      co_return;
    }
    QCoro::Task<Json> readingServer = readJobJson(serverPath, job.jobUuid);
    const Json serverDoc = co_await std::move(readingServer);
    if (deletedHere()) co_return;
    Json localDoc;
    try {
      QCoro::Task<Json> buildingLocal = writer().buildJobJson(job.id);
      localDoc = co_await std::move(buildingLocal);
    } catch (const std::exception&) {
      // Building the document also fails when the job has just been deleted. That case ends
      // quietly, while any other failure is passed on.
      if (!localById(db, job.id)) throw DeletedMeanwhile();
      throw;
    }

    if (openJobs().isOpen(job.id)) {
      // Opened during the download: the merge waits for the editor.
      queue(job.id, bundle.device_label);
      cleanUp();
      co_return;
    }

    // Both copies hold the same content, so only the version is taken over; no upload and no
    // notice are needed.
    if (JobContentHash::fingerprint(localDoc) == JobContentHash::fingerprint(serverDoc)) {
      SyncStore::stamp(db, job.id, JobContentHash::compute(localDoc), bundle.version);
      SyncStore::clearDirty(db, job.id);
      state().recordSynced(job.id, now(), bundle.device_label);
      state().setJobStatus(job.id, JobSyncStatus::synced);
      log(QStringLiteral("job %1: identical copy adopted at version %2").arg(job.jobUuid).arg(bundle.version));
      cleanUp();
      co_return;
    }

    QCoro::Task<QString> labelling = deviceLabel().get();
    const QString myLabel = co_await std::move(labelling);
    if (deletedHere()) co_return;
    // The copy with the later edit becomes the base and the other adds its log entries. With 10:00
    // here and 10:05 in the cloud the cloud copy is imported; a tie goes to the cloud too.
    // localDoc was built before the import, so its entries are still at hand.
    if (lastEdit(localDoc) <= lastEdit(serverDoc)) {
      QCoro::Task<> replacing = importOver(serverPath, job.id);
      co_await std::move(replacing);
      unionEntryLog(db, job.id, moduleTables(localDoc), myLabel);
    } else {
      unionEntryLog(db, job.id, moduleTables(serverDoc), bundle.device_label);
    }

    // Hashed and packed after the entries were added, so the uploaded file and the hash stored for
    // it describe the merged job.
    QCoro::Task<QString> hashing = hash(job.id);
    const QString merged = co_await std::move(hashing);
    QCoro::Task<ExportResult> exporting = writer().exportJob(job.id, mergedPath);
    co_await std::move(exporting);
    if (deletedHere()) {
      // Deleted once the merge with the newer copy was made here: the delete
      // is of that version, as if the merged copy had gone first.
      SyncStore::enqueueDelete(db, job.jobUuid, bundle.version);
      co_return;
    }
    PushResult result;
    bool movedOn = false;
    try {
      // Valid only against the version that was merged. If the cloud has moved on since, the
      // upload is refused instead of overwriting the newer copy.
      QCoro::Task<PushResult> putting = putRecorded(db, job.jobUuid, mergedPath, merged, myLabel, bundle.version);
      result = co_await std::move(putting);
    } catch (const SyncConflict&) {
      movedOn = true;
    }
    if (movedOn) {
      // Not merged again at once. The stored error counts as local work, so a later cycle tries
      // again.
      fail(db, job.id, QString::fromLatin1(SyncErrorCode::kConflict));
      cleanUp();
      co_return;
    }
    if (!stampUpload(db, job, merged, result.version)) {
      cleanUp();
      co_return;
    }
    if (localById(db, job.id)) state().recordSynced(job.id, now(), myLabel);
    // Sets the status to conflictResolved itself, which is why the job is not marked synced here.
    addNotice(db, job.id, bundle.device_label, false);
  } catch (const DeletedMeanwhile&) {
    state().forgetJob(job.id);
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
}

// ---------------------------------------------------------------------------
// Merge helpers.

TimePoint SyncEngine::lastEdit(const Json& document) {
  // The latest readable changed_at of the entry log counts, even if the job's updated_at is later;
  // updated_at is used only when the log gives no time. With neither, the result is the clock's
  // epoch, so an undated copy loses to a dated one.
  std::optional<TimePoint> latest;
  const Json* module = document.is_object() && document.contains("module") ? &document["module"] : nullptr;
  if (module) {
    if (const Json* log = tableIn(*module, "ds_entry_log")) {
      for (const Json& row : *log) {
        if (!row.is_object() || !row.contains("changed_at")) continue;
        const std::optional<TimePoint> at = parseIsoTime(jsonText(row["changed_at"]).toStdString());
        if (at && (!latest || *at > *latest)) latest = at;
      }
    }
  }
  if (latest) return *latest;
  const Json* core = document.is_object() && document.contains("core") ? &document["core"] : nullptr;
  if (core) {
    if (const Json* jobs = tableIn(*core, "jobs"); jobs && !jobs->empty() && (*jobs)[0].is_object()) {
      const Json& first = (*jobs)[0];
      if (first.contains("updated_at")) {
        if (const std::optional<TimePoint> at = parseIsoTime(jsonText(first["updated_at"]).toStdString())) return *at;
      }
    }
  }
  return TimePoint{};
}

Json SyncEngine::moduleTables(const Json& document) {
  // Gives an object holding only arrays of objects, so that unionEntryLog can search each row.
  // {"a": [{"id": 1}, 7], "b": 3} becomes {"a": [{"id": 1}]}.
  Json tables = Json::object();
  if (!document.is_object() || !document.contains("module") || !document["module"].is_object()) return tables;
  for (const auto& [name, rows] : document["module"].items()) {
    if (!rows.is_array()) continue;
    Json kept = Json::array();
    for (const Json& row : rows) {
      if (row.is_object()) kept.push_back(row);
    }
    tables[name] = std::move(kept);
  }
  return tables;
}

int SyncEngine::unionEntryLog(SqliteDatabase& db, long long jobId, const Json& tables,
                              const std::optional<QString>& fallbackLabel) {
  // One transaction covers the reads and the inserts, so either all missing entries are added or
  // none. Existing entries are never changed, and the result is the number added.
  return db.transaction([&](SqliteDatabase& txn) {
    // Survey ids differ between two copies of a job, so they are matched through server_id. An
    // entry for survey 12 with server id "s1" is stored under 40 if "s1" has id 40 here.
    std::map<long long, QString> serverIds;
    if (const Json* surveys = tableIn(tables, "ds_surveys")) {
      for (const Json& row : *surveys) {
        if (!row.is_object()) continue;
        const std::optional<long long> id = jsonInteger(row, "id");
        const auto serverId = row.find("server_id");
        if (id && serverId != row.end() && serverId->is_string()) serverIds[*id] = jsonText(*serverId);
      }
    }
    std::map<QString, long long> localSurveys;
    for (const DbRow& row :
         txn.query(QStringLiteral("SELECT id, server_id FROM ds_surveys WHERE job_id = ?"), {jobId})) {
      const std::optional<QString> serverId = row.asText(QStringLiteral("server_id"));
      const std::optional<long long> id = row.asInt(QStringLiteral("id"));
      if (serverId && id) localSurveys[*serverId] = *id;
    }
    // Entries hang either on the job or on one of its surveys. The left join keeps those of the
    // job, which have no survey. The owner is named the same way as for incoming rows below, or
    // duplicates would go unnoticed.
    std::set<LogKey> known;
    for (const DbRow& row : txn.query(
             QStringLiteral("SELECT l.job_id, s.server_id, l.field_key, l.old_value, l.new_value, l.changed_at FROM "
                            "ds_entry_log l LEFT JOIN ds_surveys s ON s.id = l.survey_id WHERE l.job_id = ? OR "
                            "s.job_id = ?"),
             {jobId, jobId})) {
      const QString owner = row.asInt(QStringLiteral("job_id"))
                                ? QStringLiteral("job")
                                : row.asText(QStringLiteral("server_id")).value_or(QString());
      known.insert(LogKey{owner, row.asText(QStringLiteral("field_key")).value_or(QString()),
                          row.asText(QStringLiteral("changed_at")).value_or(QString()),
                          row.asText(QStringLiteral("old_value")), row.asText(QStringLiteral("new_value"))});
    }

    std::vector<const Json*> incoming;
    if (const Json* log = tableIn(tables, "ds_entry_log")) {
      for (const Json& row : *log) {
        if (row.is_object()) incoming.push_back(&row);
      }
    }
    const auto changedAt = [](const Json& row) {
      return row.contains("changed_at") ? jsonText(row["changed_at"]) : QString();
    };
    // Inserted in order of time, then of their old id, so that the new rows follow the order of
    // the edits. Times are compared as text.
    std::stable_sort(incoming.begin(), incoming.end(), [&](const Json* a, const Json* b) {
      const QString x = changedAt(*a);
      const QString y = changedAt(*b);
      if (x != y) return x < y;
      return jsonInteger(*a, "id").value_or(0) < jsonInteger(*b, "id").value_or(0);
    });

    int inserted = 0;
    for (const Json* row : incoming) {
      QString owner;
      DbValue surveyColumn = DbNull{};
      DbValue jobColumn = DbNull{};
      const auto jobRef = row->find("job_id");
      if (jobRef != row->end() && !jobRef->is_null()) {
        owner = QStringLiteral("job");
        // The other copy's job id means nothing in this database, so the id of the local job is
        // stored.
        jobColumn = jobId;
      } else {
        const std::optional<long long> surveyRef = jsonInteger(*row, "survey_id");
        // An entry is left out when its survey has no server id or does not exist here, as there
        // is no row it could belong to.
        if (!surveyRef) continue;
        const auto serverId = serverIds.find(*surveyRef);
        if (serverId == serverIds.end()) continue;
        const auto localSurvey = localSurveys.find(serverId->second);
        if (localSurvey == localSurveys.end()) continue;
        owner = serverId->second;
        surveyColumn = localSurvey->second;
      }
      const std::optional<QString> fieldKey = optionalJsonText(*row, "field_key");
      const std::optional<QString> changed = optionalJsonText(*row, "changed_at");
      if (!fieldKey || !changed) continue;  // the table refuses rows without them
      const std::optional<QString> oldValue = optionalJsonText(*row, "old_value");
      const std::optional<QString> newValue = optionalJsonText(*row, "new_value");
      LogKey key{owner, *fieldKey, *changed, oldValue, newValue};
      // Catches entries already in the database as well as repeats within the incoming rows, so
      // running the same merge twice adds nothing the second time.
      if (!known.insert(std::move(key)).second) continue;
      // An entry keeps the label of the device that made it; the fallback names the copy it came
      // from.
      const std::optional<QString> label = optionalJsonText(*row, "device_label");
      txn.execute(QStringLiteral("INSERT INTO ds_entry_log (survey_id, job_id, field_key, old_value, new_value, "
                                 "changed_at, device_label) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {surveyColumn, jobColumn, *fieldKey, orNull(oldValue), orNull(newValue), *changed,
                   orNull(label ? label : fallbackLabel)});
      ++inserted;
    }
    return inserted;
  });
}

// ---------------------------------------------------------------------------
// Account-wide operations.

QCoro::Task<> SyncEngine::setEnabled(bool on) {
  const std::optional<long long> user = userId();
  if (!user) co_return;
  // Stored first, because evaluate reads the setting back to decide whether to start or stop.
  QCoro::Task<> storing = state().setEnabled(*user, on);
  co_await std::move(storing);
  QCoro::Task<> evaluating = evaluate();
  co_await std::move(evaluating);
}

QCoro::Task<int> SyncEngine::claimUnownedDsJobs() {
  const std::optional<long long> user = userId();
  if (!user) co_return 0;
  // Takes over each job of this cargo that has no owner, not only those made by this user. The
  // following kick does nothing while sync is off.
  const int claimed = database().execute(
      QStringLiteral("UPDATE jobs SET owner_user_id = ? WHERE cargo_type = ? AND owner_user_id IS NULL"),
      {*user, cargoType()});
  kick();
  co_return claimed;
}

int SyncEngine::unownedDsJobCount() {
  const std::optional<DbRow> row = database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS n FROM jobs WHERE cargo_type = ? AND owner_user_id IS NULL"), {cargoType()});
  return row ? static_cast<int>(row->asInt(QStringLiteral("n")).value_or(0)) : 0;
}

QCoro::Task<std::vector<RemoteJob>> SyncEngine::recentlyDeleted() {
  if (!userId()) throw SyncUnauthorized(QStringLiteral("not signed in"));
  QCoro::Task<std::vector<RemoteJob>> listing = api().listJobs();
  const std::vector<RemoteJob> all = co_await std::move(listing);
  std::vector<RemoteJob> deleted;
  // Deleted jobs come in the ordinary listing and are told apart by deleted_at alone.
  std::copy_if(all.begin(), all.end(), std::back_inserter(deleted),
               [](const RemoteJob& job) { return job.deleted_at.has_value(); });
  co_return deleted;
}

QCoro::Task<> SyncEngine::restore(QString jobUuid) {
  if (!userId()) throw SyncUnauthorized(QStringLiteral("not signed in"));
  // While the restore runs no delete of the job is sent, and one already on
  // its way reaches the server first: a delete landing after the restore
  // would undo it.
  restoring_.insert(jobUuid);
  const auto done = qScopeGuard([this, jobUuid] { restoring_.remove(jobUuid); });
  if (const std::shared_ptr<SingleFlight<void>> sending = deletesInFlight_.value(jobUuid)) {
    // Running an empty function on the flight joins the delete still in progress; if that has just
    // ended, the function does nothing. The shared pointer keeps the flight alive after
    // sendDeletes has taken it out of the map.
    std::function<QCoro::Task<>()> nothing = []() -> QCoro::Task<> { co_return; };
    try {
      QCoro::Task<> waiting = sending->run(nothing);
      co_await std::move(waiting);
    } catch (const std::exception&) {
      // How the delete ended is its cycle's business; it has ended.
    }
  }
  try {
    // A failure other than SyncNotDeleted passes through with the queued delete still in place.
    QCoro::Task<RemoteJob> restoring = api().restoreJob(jobUuid);
    co_await std::move(restoring);
  } catch (const SyncNotDeleted&) {
    // Back already: the surveyor still wants it kept.
    SyncStore::forgetDeletesOf(database(), jobUuid);
    throw;
  }
  // Restored on purpose: the job comes back without a notice, and this
  // computer's own earlier delete of it is never sent.
  SyncStore::forgetDeletesOf(database(), jobUuid);
}

QCoro::Task<> SyncEngine::deleteAllCloudData() {
  const std::optional<long long> user = userId();
  if (!user) throw SyncUnauthorized(QStringLiteral("not signed in"));
  // The server goes first: if it fails, nothing here has changed and the call can be repeated.
  QCoro::Task<> deleting = api().deleteMe();
  co_await std::move(deleting);
  SqliteDatabase& db = database();
  // Puts the user's jobs back to the state of never uploaded, so turning sync on again sends them
  // all as new. The delete and upload records go too, as the cloud copies they speak of no longer
  // exist.
  db.batch({SqlStep{QStringLiteral("UPDATE jobs SET cloud_version = 0, cloud_hash = NULL, cloud_synced_at = NULL, "
                                   "cloud_error = NULL WHERE owner_user_id = ?"),
                    {*user}},
            SqlStep{QStringLiteral("DELETE FROM sync_pending_deletes"), {}},
            SqlStep{QStringLiteral("DELETE FROM sync_upload_attempts"), {}},
            SqlStep{QStringLiteral("DELETE FROM sync_sent_deletes"), {}}});
  QCoro::Task<> storing = state().setEnabled(*user, false);
  co_await std::move(storing);
  QCoro::Task<> evaluating = evaluate();
  co_await std::move(evaluating);
  // evaluate reloads the state only for a change of user, so the old records of this account are
  // dropped here by hand.
  state().reset();
  QCoro::Task<> loading = state().loadFor(*user);
  co_await std::move(loading);
}

QCoro::Task<> SyncEngine::refreshLocalStatuses() {
  const std::optional<long long> user = userId();
  if (!user) co_return;
  // Counted rather than flagged because two refreshes can overlap; isIdle reports idle only once
  // both have ended.
  ++refreshing_;
  const auto done = qScopeGuard([this] { --refreshing_; });
  SqliteDatabase& db = database();
  const std::vector<DbRow> rows =
      db.query(QStringLiteral("SELECT id, job_uuid, cargo_type, owner_user_id, cloud_version, cloud_hash, "
                              "cloud_synced_at, cloud_error, name, vessel FROM jobs WHERE cargo_type = ? AND "
                              "owner_user_id = ? AND job_uuid IS NOT NULL"),
               {cargoType(), *user});
  for (const DbRow& row : rows) {
    // Read outside the try block, so the log can name the row even when fromRow rejects it.
    std::optional<long long> jobId = row.asInt(QStringLiteral("id"));
    try {
      const LocalJob job = LocalJob::fromRow(row);
      state().seedRecord(job.id, job.cloudError, job.cloudSyncedAt);
      if (state().statusOf(job.id) == JobSyncStatus::conflictResolved && state().hasUnreadConflict(job.id)) {
        // The merge notice is unread: the status stays.
      } else if (job.cloudError) {
        // A stored error settles the status by itself and spares the hashing.
        state().setJobStatus(job.id, JobSyncStatus::error);
      } else {
        QCoro::Task<QString> hashing = hash(job.id);
        const QString current = co_await std::move(hashing);
        state().setJobStatus(job.id, current == job.cloudHash ? JobSyncStatus::synced : JobSyncStatus::waiting);
      }
    } catch (const std::exception& error) {
      log(QStringLiteral("status of job %1: ").arg(jobId.value_or(0)) + errorText(error));
    }
    // Many jobs: the window stays responsive between them.
    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
  }
}

// Covers the cycle loop, the status refreshes and the updates being applied. The loop's last turn
// includes any follow-up, so a queued request is not overlooked.
bool SyncEngine::isIdle() const { return !running_->running() && refreshing_ == 0 && applying_.isEmpty(); }

void SyncEngine::acknowledgeConflicts() { state().acknowledgeConflicts(); }

}  // namespace tw
