#pragma once
// Two computers of one account syncing through the sync server double over
// loopback: each device has its own documents folder and database file,
// preferences, secure store, account service, sync state, open-editor
// registry, device label and engine. Jobs are edited through the draft survey
// repositories, so the change triggers mark them as a surveyor's edits do.
// Devices and the server are compared by job fingerprint.

#include "account_server_double.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/device_label.h"
#include "core/sync/job_content_hash.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_state.h"
#include "modules/draft_survey/export/ds_job_bundle_codec.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "platform/ini_preferences_store.h"
#include "program_database.h"
#include "sync_server_double.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <memory>

namespace tw::test {

inline constexpr long long kSyncUser = 7;

// Removes a job's photo and report folders below one documents folder.
inline QCoro::Task<> removeJobFolders(QString documentsRoot, long long jobId) {
  QDir(documentsRoot + QStringLiteral("/photos/") + QString::number(jobId)).removeRecursively();
  QDir(documentsRoot + QStringLiteral("/reports/job_") + QString::number(jobId)).removeRecursively();
  co_return;
}

// The clock every device's edits are stamped with: each edit moves it on a
// minute, so the order of edits is the order of their times.
struct EditClock {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(TimePoint(std::chrono::seconds(1741161600)));
  void tick() { clock->advance(std::chrono::minutes(1)); }
};

// Timer intervals and the client's time limit of one device.
struct SyncDeviceSettings {
  std::chrono::milliseconds tick{std::chrono::hours(1)};
  std::chrono::milliseconds poll{std::chrono::hours(1)};
  std::chrono::milliseconds refresh{std::chrono::hours(1)};
  std::chrono::milliseconds timeout{3000};
  // The bundles' folder on their way; empty: "tmp/cloud_sync" in the
  // device's own folder.
  std::function<QString()> tempRoot;
};

class SyncDevice {
 public:
  SyncDevice(const QString& label, const QString& root, AccountServerDouble& accounts, SyncServerDouble& server,
             EditClock& edits, SyncDeviceSettings settings = {})
      : name(label),
        docs(root + QStringLiteral("/documents")),
        edits_(edits),
        app(prepared(docs) + QStringLiteral("/tidewick_desktop.db")),
        preferences(root + QStringLiteral("/preferences.ini")),
        auth(AuthService::Options{[this]() -> SecureStore& { return secrets; },
                                  [&accounts]() { return accounts.baseUrl(); }}),
        state([this]() -> PreferencesStore& { return preferences; }),
        deviceLabel([label]() { return label; }),
        identity([] { return UuidGenerator::generate(); }, [this] { return auth.signedInUserId(); }),
        engine(options(root, server, settings)) {
    // The program's database as start-up opens it: every module's tables and
    // change triggers are there while the devices sync.
    registerProgramModules(app);
    app.initialize();
  }

  // Lets every cycle and status refresh of the engine end before it goes.
  ~SyncDevice() {
    if (engine.isActive()) awaitTask(engine.setEnabled(false));
    EXPECT_TRUE(waitUntil([this] { return engine.isIdle(); }));
    processEvents();
  }

  SqliteDatabase& db() { return app.database(); }

  void signIn() {
    EXPECT_EQ(awaitTask(auth.login(QStringLiteral("mara"), QStringLiteral("s3cret pass"))), std::nullopt);
  }
  // Signs in, starts the engine and switches sync on; the first cycle ran.
  void join() {
    signIn();
    awaitTask(engine.start());
    awaitTask(engine.setEnabled(true));
    awaitTask(engine.syncNow());
  }
  void sync() { awaitTask(engine.syncNow()); }

  // Editing as the surveyor does.
  DsJobRepository jobs() {
    return DsJobRepository(app, edits_.clock, identity, PhotoStorageService::instance(), CrashLogger::instance());
  }
  DsSurveyRepository surveys() {
    return DsSurveyRepository(
        app, edits_.clock, [] { return UuidGenerator::generate(); }, [this]() { return std::optional<QString>(name); });
  }
  DsEntryLogRepository entryLog() {
    return DsEntryLogRepository(app, edits_.clock, [this]() { return std::optional<QString>(name); });
  }

  long long createJob(const QString& jobName, const QString& vessel = QStringLiteral("MV Star")) {
    edits_.tick();
    DsJobHeader header;
    header.name = jobName;
    header.vessel = vessel;
    header.port = QStringLiteral("Santos");
    header.date = QDate(2025, 3, 1);
    return jobs().createJob(header, QStringLiteral("Ocean Grain"), QStringLiteral("R-1"), QStringLiteral("Soya")).id;
  }
  // A survey with a logged forward draught.
  long long addSurvey(long long jobId, double draft) {
    edits_.tick();
    const long long survey = surveys().addInterim(jobId).id;
    setDraft(survey, draft);
    return survey;
  }
  // Writes the survey's forward port draught and logs the change.
  void setDraft(long long surveyId, double draft) {
    edits_.tick();
    const std::optional<DbRow> old =
        db().queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE id = ?"), {surveyId});
    const std::optional<double> before = old ? old->asDouble(QStringLiteral("draft_fwd_p")) : std::nullopt;
    DbRow fields;
    fields.append(QStringLiteral("draft_fwd_p"), draft);
    surveys().updateFields(surveyId, fields);
    entryLog().logChange(
        QStringLiteral("Fwd P"),
        {QString::number(draft), before ? std::optional<QString>(QString::number(*before)) : std::nullopt},
        DsLogOwner::survey(surveyId));
  }
  void rename(long long jobId, const QString& jobName) {
    edits_.tick();
    std::optional<DsJob> job = jobs().jobById(jobId);
    ASSERT_TRUE(job);
    DsJobHeader header;
    header.name = jobName;
    header.vessel = job->vessel.value_or(QString());
    header.port = job->port.value_or(QString());
    header.date = QDate(2025, 3, 1);
    jobs().updateJob(jobId, header);
  }
  // A photo file with its row.
  QString addPhoto(long long jobId, const QByteArray& bytes) {
    const QString relative = QStringLiteral("photos/%1/job/general/p%2.jpg").arg(jobId).arg(++photos_);
    QDir().mkpath(QFileInfo(docs + QLatin1Char('/') + relative).absolutePath());
    QFile file(docs + QLatin1Char('/') + relative);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    db().execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, "
                                "'general', ?, '2025-03-01T00:00:00.000Z')"),
                 {jobId, relative});
    return relative;
  }
  // The repository's delete, with this device's documents folder as the program's.
  void deleteJob(long long jobId) {
    const QByteArray saved = qgetenv("TIDEWICK_DOCUMENTS_DIR");
    qputenv("TIDEWICK_DOCUMENTS_DIR", docs.toUtf8());
    awaitTask(jobs().deleteJob(jobId));
    qputenv("TIDEWICK_DOCUMENTS_DIR", saved);
  }

  std::optional<long long> idOf(const QString& jobUuid) {
    const auto row = db().queryFirst(QStringLiteral("SELECT id FROM jobs WHERE job_uuid = ?"), {jobUuid});
    return row ? row->asInt(QStringLiteral("id")) : std::nullopt;
  }
  QString uuidOf(long long jobId) {
    return db()
        .queryFirst(QStringLiteral("SELECT job_uuid FROM jobs WHERE id = ?"), {jobId})
        ->asText(QStringLiteral("job_uuid"))
        .value_or(QString());
  }
  DbRow jobRow(long long jobId) {
    return db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId}).value_or(DbRow());
  }
  long long count(const QString& sql, const DbParams& params = {}) {
    return db().queryFirst(sql, params)->asInt(QStringLiteral("c")).value_or(-1);
  }
  Json document(long long jobId) { return awaitTask(writer().buildJobJson(jobId)); }
  QString fingerprint(long long jobId) { return JobContentHash::fingerprint(document(jobId)); }
  // Fingerprint of every draft survey job by UUID.
  std::map<QString, QString> fingerprints() {
    std::map<QString, QString> prints;
    for (const DbRow& row :
         db().query(QStringLiteral("SELECT id, job_uuid FROM jobs WHERE cargo_type = 'draft_survey' ORDER BY id"))) {
      prints[*row.asText(QStringLiteral("job_uuid"))] = fingerprint(*row.asInt(QStringLiteral("id")));
    }
    return prints;
  }
  // Entry-log rows of the job as "field|old|new|at|label", sorted.
  QStringList logRows(long long jobId) {
    QStringList rows;
    for (const DbRow& row :
         db().query(QStringLiteral("SELECT l.field_key, l.old_value, l.new_value, l.changed_at, l.device_label FROM "
                                   "ds_entry_log l LEFT JOIN ds_surveys s ON s.id = l.survey_id WHERE l.job_id = ?1 "
                                   "OR s.job_id = ?1"),
                    {jobId})) {
      QStringList parts;
      for (const auto& [column, value] : row.columns()) {
        parts << (isNull(value) ? QStringLiteral("null") : std::get<QString>(value));
      }
      rows << parts.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
  }
  JobBundleWriter writer() { return JobBundleWriter(bundleCollaborators()); }

  JobBundleCollaborators bundleCollaborators() {
    JobBundleCollaborators c;
    c.database = &app;
    c.documentsRoot = [root = docs]() { return root; };
    c.codecFor = [](const QString& cargo) -> std::shared_ptr<const JobBundleCodec> {
      return cargo == QLatin1String("draft_survey") ? DsJobBundleCodec::shared() : nullptr;
    };
    c.currentUserId = [this] { return auth.signedInUserId(); };
    return c;
  }

  QString name;
  QString docs;

 private:
  static QString prepared(const QString& folder) {
    QDir().mkpath(folder);
    return folder;
  }

  SyncEngine::Options options(const QString& root, SyncServerDouble& server, const SyncDeviceSettings& settings) {
    SyncEngine::Options o;
    o.database = [this]() -> SqliteDatabase& { return app.database(); };
    o.userId = [this] { return auth.signedInUserId(); };
    o.deviceLabel = &deviceLabel;
    o.state = &state;
    o.openJobs = &open;
    o.tempRoot = settings.tempRoot ? settings.tempRoot : [root] { return root + QStringLiteral("/tmp/cloud_sync"); };
    o.deleteJobFiles = [root = docs](long long jobId) { return removeJobFolders(root, jobId); };
    o.client.baseUrl = server.baseUrl();
    o.client.tokenProvider = [this]() { return auth.token(); };
    o.client.refresher = [this]() { return auth.refreshAccessToken(); };
    o.client.timeout = settings.timeout;
    o.client.bundleTimeout = settings.timeout;
    o.bundles = bundleCollaborators();
    o.auth = &auth;
    o.connectivity = &connectivity;
    o.tickInterval = settings.tick;
    o.pollInterval = settings.poll;
    o.refreshInterval = settings.refresh;
    return o;
  }

  EditClock& edits_;
  int photos_ = 0;

 public:
  AppDatabase app;
  IniPreferencesStore preferences;
  FakeSecureStore secrets;
  AuthService auth;
  SyncState state;
  OpenJobs open;
  DeviceLabel deviceLabel;
  FakeConnectivity connectivity;
  JobIdentity identity;
  SyncEngine engine;
};

// The account, the server and two devices.
class TwoDevicesTest : public TidewickTest {
 protected:
  TwoDevicesTest() { accounts.addUser({kSyncUser, "mara", "mara@example.com", "s3cret pass", "Mara Quist"}); }

  std::unique_ptr<SyncDevice> device(const QString& label, SyncDeviceSettings settings = {}) {
    return std::make_unique<SyncDevice>(label, env.scratchDir() + QLatin1Char('/') + label, accounts, server, edits,
                                        settings);
  }

  // The server's live copies by UUID, read back as job fingerprints.
  std::map<QString, QString> serverFingerprints();
  std::optional<SyncServerDouble::Record> record(const QString& jobUuid) {
    return server.record(kSyncUser, jobUuid.toStdString());
  }
  size_t puts() const;
  size_t gets() const;

  AccountServerDouble accounts;
  SyncServerDouble server{accounts};
  EditClock edits;
};

}  // namespace tw::test
