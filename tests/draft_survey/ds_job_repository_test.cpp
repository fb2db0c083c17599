// Draft survey jobs and their job data on real database files: what creating
// writes, edits and status changes, the lists and counts, deletion with its
// cloud delete and folders, the hub badge, and the guard on job data columns.

#include "modules/draft_survey/repository/ds_job_repository.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "test_env.h"
#include "uuid_pattern.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <stdexcept>

using namespace tw;
using namespace std::chrono_literals;

namespace {

// 2025-03-05T08:00:00.123456Z: stamps keep the milliseconds only.
const TimePoint kStart = TimePoint(std::chrono::microseconds(1741161600123456));

// The repositories run against a real database file in the scratch folder. Time, the signed-in
// owner and job uuids come from members that a test can step or change, so stamps and ids can be
// compared as exact strings.
class DsJobRepositoryTest : public test::TidewickTest {
 protected:
  // Members are initialised in the order they are declared, so clock already exists when crashLog
  // receives it. The uuid lambda pads a counter to twelve digits: the first call gives
  // 00000000-0000-4000-8000-000000000001, which still has the form of a version 4 uuid.
  DsJobRepositoryTest()
      : app(env.scratchDir() + QStringLiteral("/jobs.db")),
        identity([this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuids, 12, 10, QLatin1Char('0')); },
                 [this] { return owner; }),
        crashLog(env.scratchDir() + QStringLiteral("/logs"), clock) {
    // The module is registered before initialize(), because the tests query its tables as soon as
    // the fixture is built.
    app.registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    app.initialize();
    test::awaitTask(crashLog.init());
  }

  // Each call builds a new repository, so what one call leaves for the next has to pass through
  // the database or the shared members. In awaitTask(jobs().deleteJob(id)) the temporary lives
  // until the end of the full expression, so it outlasts the awaited task.
  DsJobRepository jobs() { return DsJobRepository(app, clock, identity, storage, crashLog); }
  DsJobDataRepository data() { return DsJobDataRepository(app, clock); }
  SqliteDatabase& db() { return app.database(); }

  // Dereferences the result unchecked, so the query must match at least one row. Use db().query()
  // where none may be found.
  DbRow row(const QString& sql, const DbParams& params = {}) { return *db().queryFirst(sql, params); }
  // The vessel is derived from the name, "A" giving "MV A". The port and the three job data texts
  // stay null strings.
  DsJob create(const QString& name, DsOperation operation = DsOperation::loading) {
    return jobs().createJob({name, QStringLiteral("MV ") + name, QString(), QDate(2025, 3, 5), operation}, QString(),
                            QString(), QString());
  }

  // Inserts with plain SQL to get cargo types and statuses that createJob does not write. Such a
  // job gets no ds_job_data row, and its stamps lie four days before kStart.
  long long addOtherJob(const QString& cargoType, const QString& status) {
    db().execute(QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                                "VALUES ('other', '2025-03-05', ?, 'n/a', ?, '2025-03-01T00:00:00.000Z', "
                                "'2025-03-01T00:00:00.000Z')"),
                 {cargoType, status});
    // Has to be read before the next insert on this connection, which would replace the value.
    return db().lastInsertRowId();
  }

  // A file below a folder of the documents folder.
  void putFile(const QString& relative) {
    const QString file = env.path(relative);
    // QFile does not create missing folders, so the parents are made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A fatal assertion leaves only this function. The calling test is marked as failed but keeps
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }

  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kStart);
  // Read through the identity lambda whenever an owner is asked for, so resetting it inside a test
  // affects the jobs created afterwards.
  std::optional<long long> owner = 42;
  // Incremented before use, so the first job of a test gets number 1.
  int uuids = 0;
  AppDatabase app;
  JobIdentity identity;
  PhotoStorageService storage;
  CrashLogger crashLog;
};

// A missing value becomes -1, which matches no row id here, so the comparison fails with a
// readable message instead of dereferencing an empty optional.
long long intOf(const DbRow& row, const char* column) { return row.asInt(QLatin1String(column)).value_or(-1); }

// The input mixes padded, blank and null texts: padding is trimmed, and a text with nothing left
// is stored as NULL rather than as an empty string.
TEST_F(DsJobRepositoryTest, CreateWritesTheJobAndItsDataInOneGo) {
  const DsJob job = jobs().createJob({QStringLiteral("  Pacific Dawn  "), QStringLiteral("   "),
                                      QStringLiteral(" Rotterdam "), QDate(2025, 3, 5), DsOperation::discharge},
                                     QStringLiteral(" Grain Co "), QString(), QStringLiteral(" Wheat "));

  const DbRow j = row(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {job.id});
  // Holds the columns the header does not supply as well, such as hold_count 1 and cloud_version
  // 0. The clock stands at .123456 s and the stamps end in .123, so the microseconds are cut off.
  const std::vector<std::pair<const char*, DbValue>> expected = {
      {"name", QStringLiteral("Pacific Dawn")},
      {"vessel", DbNull{}},
      {"port", QStringLiteral("Rotterdam")},
      {"date", QStringLiteral("2025-03-05")},
      {"cargo_type", QStringLiteral("draft_survey")},
      {"mode", QStringLiteral("n/a")},
      {"status", QStringLiteral("active")},
      {"hold_count", 1LL},
      {"offline_mode", 0LL},
      {"survey_type", QStringLiteral("discharge")},
      {"created_at", QStringLiteral("2025-03-05T08:00:00.123Z")},
      {"updated_at", QStringLiteral("2025-03-05T08:00:00.123Z")},
      {"completed_at", DbNull{}},
      {"job_uuid", QStringLiteral("00000000-0000-4000-8000-000000000001")},
      {"owner_user_id", 42LL},
      {"cloud_version", 0LL},
      {"cloud_synced_at", DbNull{}},
  };
  for (const auto& [column, value] : expected) EXPECT_EQ(j.value(QLatin1String(column)), value) << column;

  const DbRow d = row(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {job.id});
  // Checked for its form only, since its value is not predicted here, unlike job_uuid, which comes
  // from the fixture's counter.
  EXPECT_TRUE(tw::test::isLowercaseUuidV4(*d.asText(QStringLiteral("server_id"))));
  EXPECT_EQ(d.value(QStringLiteral("account")), DbValue(QStringLiteral("Grain Co")));
  EXPECT_EQ(d.value(QStringLiteral("our_ref")), DbValue(DbNull{}));
  EXPECT_EQ(d.value(QStringLiteral("cargo_description")), DbValue(QStringLiteral("Wheat")));
  EXPECT_EQ(d.value(QStringLiteral("table_density")), DbValue(1.025));
  EXPECT_EQ(d.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));
  // Sweeps the remaining columns, so a new column that is filled on creation fails here until it
  // is listed. The suffix "ed_at" covers both created_at and updated_at.
  for (const auto& [column, value] : d.columns()) {
    if (column == QLatin1String("job_id") || column == QLatin1String("server_id") ||
        column == QLatin1String("account") || column == QLatin1String("cargo_description") ||
        column == QLatin1String("table_density") || column.endsWith(QLatin1String("ed_at"))) {
      continue;
    }
    EXPECT_TRUE(isNull(value)) << column.toStdString();
  }

  // The returned job has to carry the cleaned values too, not the texts as they were passed in.
  EXPECT_EQ(job.name, QStringLiteral("Pacific Dawn"));
  EXPECT_EQ(job.vessel, std::nullopt);
  EXPECT_EQ(job.port, QStringLiteral("Rotterdam"));
  // job.date is a point in time, so it is turned back into a local calendar day before it is
  // compared.
  EXPECT_EQ(QString::fromStdString(localCalendarDate(job.date)), QStringLiteral("2025-03-05"));
  EXPECT_EQ(job.operation, DsOperation::discharge);
  EXPECT_EQ(job.ownerUserId, 42);

  // The job data row marks the new job for upload.
  EXPECT_EQ(intOf(row(QStringLiteral("SELECT job_id FROM sync_dirty")), "job_id"), job.id);
}

TEST_F(DsJobRepositoryTest, DatesAreWrittenYearMonthDayAndAnInvalidOneWritesNothing) {
  // Without an owner the job is still created, and its ownerUserId stays empty.
  owner.reset();
  // The year 987 shows the padding to four digits, "0987-01-02". Without it, dates compared as
  // text would sort wrongly.
  const std::vector<std::pair<QDate, QString>> cases = {
      {QDate(2025, 3, 5), QStringLiteral("2025-03-05")},
      {QDate(987, 1, 2), QStringLiteral("0987-01-02")},
      {QDate(2024, 12, 31), QStringLiteral("2024-12-31")},
  };
  for (const auto& [date, text] : cases) {
    const DsJob job = jobs().createJob({QStringLiteral("J"), {}, {}, date, DsOperation::loading}, {}, {}, {});
    EXPECT_EQ(row(QStringLiteral("SELECT date FROM jobs WHERE id = ?"), {job.id}).asText(QStringLiteral("date")), text);
    EXPECT_EQ(job.ownerUserId, std::nullopt);
  }
  // A default QDate is invalid and has to be refused with an exception rather than stored as an
  // empty date.
  EXPECT_THROW(jobs().createJob({QStringLiteral("J"), {}, {}, QDate(), DsOperation::loading}, {}, {}, {}),
               std::invalid_argument);
  // Both tables still hold one row for each valid date, three in all, so the refused call left
  // neither a job nor a job data row behind.
  EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM jobs")).size(), cases.size());
  EXPECT_EQ(db().query(QStringLiteral("SELECT job_id FROM ds_job_data")).size(), cases.size());
}

TEST_F(DsJobRepositoryTest, UpdateCompleteAndReactivate) {
  const DsJob job = create(QStringLiteral("A"));
  // The clock moves 5 s before each operation, so the stamps tell which one wrote them: the edit
  // at :05, completion at :10 and reactivation at :15. created_at has to stay at :00 through the
  // edit.
  clock->advance(5s);
  jobs().updateJob(job.id, {QStringLiteral(" B "), QStringLiteral(" MV B "), QStringLiteral("  "), QDate(2025, 4, 1),
                            DsOperation::discharge});
  DbRow j = row(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {job.id});
  EXPECT_EQ(j.value(QStringLiteral("name")), DbValue(QStringLiteral("B")));
  EXPECT_EQ(j.value(QStringLiteral("vessel")), DbValue(QStringLiteral("MV B")));
  EXPECT_EQ(j.value(QStringLiteral("port")), DbValue(DbNull{}));
  EXPECT_EQ(j.value(QStringLiteral("date")), DbValue(QStringLiteral("2025-04-01")));
  EXPECT_EQ(j.value(QStringLiteral("survey_type")), DbValue(QStringLiteral("discharge")));
  EXPECT_EQ(j.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:05.123Z")));
  EXPECT_EQ(j.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));

  clock->advance(5s);
  jobs().completeJob(job.id);
  j = row(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {job.id});
  EXPECT_EQ(j.value(QStringLiteral("status")), DbValue(QStringLiteral("completed")));
  EXPECT_EQ(j.value(QStringLiteral("completed_at")), DbValue(QStringLiteral("2025-03-05T08:00:10.123Z")));
  EXPECT_EQ(j.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:10.123Z")));

  clock->advance(5s);
  // Reactivating has to clear completed_at as well as the status, otherwise an active job would
  // keep a completion time.
  jobs().reactivateJob(job.id);
  j = row(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {job.id});
  EXPECT_EQ(j.value(QStringLiteral("status")), DbValue(QStringLiteral("active")));
  EXPECT_EQ(j.value(QStringLiteral("completed_at")), DbValue(DbNull{}));
  EXPECT_EQ(j.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:15.123Z")));

  // A missing id changes nothing and reports nothing.
  EXPECT_NO_THROW(jobs().updateJob(999, {QStringLiteral("x"), {}, {}, QDate(2025, 1, 1), DsOperation::loading}));
  EXPECT_NO_THROW(jobs().completeJob(999));
  EXPECT_NO_THROW(jobs().reactivateJob(999));
  // The calls for id 999 must not insert a job either, so the one created above is still alone.
  EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM jobs")).size(), 1u);
}

TEST_F(DsJobRepositoryTest, ListsCountsAndLookups) {
  // With no jobs at all the count is 0, not an error.
  EXPECT_EQ(jobs().countJobsByStatus(DsJobStatus::active), 0);
  const DsJob a = create(QStringLiteral("A"));
  clock->advance(1s);
  const DsJob b = create(QStringLiteral("B"));
  clock->advance(1s);
  const DsJob c = create(QStringLiteral("C"));
  clock->advance(1s);
  const DsJob d = create(QStringLiteral("D"));
  // These rows test the filters: a stowage job must not show up in any draft survey result, and an
  // archived one belongs to neither list but can still be counted and looked up.
  const long long stowage = addOtherJob(QStringLiteral("stowage"), QStringLiteral("active"));
  const long long archived = addOtherJob(QStringLiteral("draft_survey"), QStringLiteral("archived"));
  addOtherJob(QStringLiteral("stowage"), QStringLiteral("completed"));

  // A and B completed at the same moment, B edited after; D completed last.
  clock->advance(1s);
  // Counted from kStart, the jobs are created at 0, 1, 2 and 3 s. A and B complete at 4 s, B is
  // edited at 5 s and D completes at 6 s.
  jobs().completeJob(a.id);
  jobs().completeJob(b.id);
  clock->advance(1s);
  jobs().updateJob(b.id, {QStringLiteral("B2"), {}, {}, QDate(2025, 3, 5), DsOperation::loading});
  clock->advance(1s);
  jobs().completeJob(d.id);

  // Reduces a list to its ids in the order given, so the comparisons check the sorting as well as
  // the content.
  auto ids = [](const std::vector<DsJob>& list) {
    QList<long long> out;
    for (const DsJob& job : list) out << job.id;
    return out;
  };
  EXPECT_EQ(ids(jobs().listActiveJobs()), QList<long long>{c.id});
  EXPECT_EQ(ids(jobs().listCompletedJobs()), (QList<long long>{d.id, b.id, a.id}));
  jobs().reactivateJob(a.id);
  // A was reactivated at 6 s and C was last written at 2 s, yet C comes first. Active jobs are
  // therefore not sorted by their latest change; the order agrees with creation, C at 2 s before A
  // at 0 s.
  EXPECT_EQ(ids(jobs().listActiveJobs()), (QList<long long>{c.id, a.id}));

  // C and A are active, B and D completed. The stowage jobs with the same statuses would raise
  // both counts to 3 if the cargo type were ignored.
  EXPECT_EQ(jobs().countJobsByStatus(DsJobStatus::active), 2);
  EXPECT_EQ(jobs().countJobsByStatus(DsJobStatus::completed), 2);
  EXPECT_EQ(jobs().countJobsByStatus(DsJobStatus::archived), 1);

  EXPECT_EQ(jobs().jobById(c.id)->name, QStringLiteral("C"));
  // The id exists in jobs, but under another cargo type, so it gives the same empty result as an
  // unknown id.
  EXPECT_EQ(jobs().jobById(stowage), std::nullopt);
  EXPECT_EQ(jobs().jobById(999), std::nullopt);
  EXPECT_TRUE(jobs().jobById(archived).has_value());
}

TEST_F(DsJobRepositoryTest, HubBadgeCountsActiveDraftSurveyJobsOnly) {
  // The manifest is built once and its loader called three times, so the badge has to be counted
  // anew on each call.
  const ModuleManifest manifest = draftSurveyManifest(app);
  addOtherJob(QStringLiteral("stowage"), QStringLiteral("active"));
  addOtherJob(QStringLiteral("draft_survey"), QStringLiteral("archived"));
  addOtherJob(QStringLiteral("draft_survey"), QStringLiteral("completed"));
  // None of the three rows is both a draft survey and active, so there is no badge text at all,
  // rather than "0 active jobs".
  EXPECT_EQ(test::awaitTask(manifest.badgeLoader()), std::nullopt);
  create(QStringLiteral("A"));
  EXPECT_EQ(test::awaitTask(manifest.badgeLoader()), QStringLiteral("1 active job"));
  create(QStringLiteral("B"));
  create(QStringLiteral("C"));
  EXPECT_EQ(test::awaitTask(manifest.badgeLoader()), QStringLiteral("3 active jobs"));
}

TEST_F(DsJobRepositoryTest, EveryOperationNeedsAnOpenDatabase) {
  // initialize() is not called on this database. Building the repositories on it has to succeed,
  // as that happens outside the try block below; only using them fails.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  DsJobRepository repo(closed, clock, identity, storage, crashLog);
  DsJobDataRepository dataRepo(closed, clock);
  const DsJobHeader header{QStringLiteral("A"), {}, {}, QDate(2025, 3, 5), DsOperation::loading};
  // A new repository operation should be added here. updateFields gets an empty field list on
  // purpose: having nothing to write must not skip the check for an open database.
  const std::vector<std::function<void()>> calls = {
      [&] { repo.createJob(header, {}, {}, {}); },
      [&] { repo.updateJob(1, header); },
      [&] { repo.completeJob(1); },
      [&] { repo.reactivateJob(1); },
      [&] { test::awaitTask(repo.deleteJob(1)); },
      [&] { repo.jobById(1); },
      [&] { repo.listActiveJobs(); },
      [&] { repo.listCompletedJobs(); },
      [&] { repo.countJobsByStatus(DsJobStatus::active); },
      [&] { dataRepo.dataForJob(1); },
      [&] { dataRepo.updateFields(1, {}); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " did not fail";
    } catch (const std::logic_error& e) {
      // std::invalid_argument is a logic_error too, so the type alone does not prove the cause;
      // the message does. Any other exception type leaves the loop and fails the test.
      EXPECT_STREQ(e.what(), AppDatabase::kNotInitializedMessage) << "call " << i;
    }
  }
}

// ------------------------------------------------------------ deletion

class DsJobDeleteTest : public DsJobRepositoryTest {
 protected:
  // A job with a survey, a photo and a saved report, and their files.
  long long jobWithFiles(const QString& name, long long cloudVersion) {
    // Leaves one row in each of the five tables that rowsOf() counts, and one file in each of the
    // two folders that the folder checks look at.
    const DsJob job = create(name);
    // createJob writes version 0, so a synced job is imitated by setting the column directly.
    db().execute(QStringLiteral("UPDATE jobs SET cloud_version = ? WHERE id = ?"), {cloudVersion, job.id});
    // The server ids of the survey and the report are built from the job name, so jobs within one
    // test need different names.
    db().execute(QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, created_at, updated_at) "
                                "VALUES (?, ?, 'initial', 0, 't', 't')"),
                 {name + QStringLiteral("-s"), job.id});
    // The same relative path names the file on disk and goes into the row, and it lies below
    // photos/<job id>, the folder that deletion has to remove.
    const QString photo = QStringLiteral("photos/%1/job/general/a.jpg").arg(job.id);
    const QString report = QStringLiteral("reports/job_%1/certificate.docx").arg(job.id);
    putFile(photo);
    putFile(report);
    db().execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) "
                                "VALUES (?, 'general', ?, 't')"),
                 {job.id, photo});
    db().execute(QStringLiteral("INSERT INTO report_generations (server_id, job_id, module_type, generated_at, "
                                "file_path, file_bytes_size, survey_type) VALUES (?, ?, 'draft_survey', 't', ?, 1, "
                                "'loading')"),
                 {name + QStringLiteral("-r"), job.id, report});
    return job.id;
  }

  // Has to be called before the job is deleted, since the uuid is read from its row.
  QString uuidOf(long long jobId) {
    return *row(QStringLiteral("SELECT job_uuid FROM jobs WHERE id = ?"), {jobId}).asText(QStringLiteral("job_uuid"));
  }
  QStringList queued() {
    QStringList uuids;
    for (const DbRow& r : db().query(QStringLiteral("SELECT job_uuid FROM sync_pending_deletes"))) {
      uuids << *r.asText(QStringLiteral("job_uuid"));
    }
    return uuids;
  }
  // An untouched job from jobWithFiles gives 5 and a fully deleted one 0; anything between means a
  // partial delete. The table and column names are put into the text because SQL cannot bind them
  // as parameters.
  long long rowsOf(long long jobId) {
    long long total = 0;
    for (const char* table : {"jobs", "ds_job_data", "ds_surveys", "job_photos", "report_generations"}) {
      const QString column =
          QLatin1String(table) == QLatin1String("jobs") ? QStringLiteral("id") : QStringLiteral("job_id");
      total +=
          *row(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE %2 = ?").arg(QLatin1String(table), column), {jobId})
               .asInt(QStringLiteral("c"));
    }
    return total;
  }
  bool foldersExist(long long jobId) {
    return QFileInfo::exists(env.path(QStringLiteral("photos/%1").arg(jobId))) &&
           QFileInfo::exists(env.path(QStringLiteral("reports/job_%1").arg(jobId)));
  }
  // Not the negation of foldersExist(): with just one of the two folders left, both return false.
  bool foldersGone(long long jobId) {
    return !QFileInfo::exists(env.path(QStringLiteral("photos/%1").arg(jobId))) &&
           !QFileInfo::exists(env.path(QStringLiteral("reports/job_%1").arg(jobId)));
  }
};

TEST_F(DsJobDeleteTest, DeleteQueuesACloudDeleteOnlyForASyncedJob) {
  // A synced neighbour that is not deleted. Its five rows and two folders must survive both
  // rounds, which catches a delete that reaches beyond its own job.
  const long long kept = jobWithFiles(QStringLiteral("Kept"), 3);
  for (const long long cloudVersion : {0LL, 3LL}) {
    SCOPED_TRACE(cloudVersion);
    // Empties the queue so that the second round does not see entries of the first.
    db().execute(QStringLiteral("DELETE FROM sync_pending_deletes"));
    const long long job = jobWithFiles(QStringLiteral("J%1").arg(cloudVersion), cloudVersion);
    const QString uuid = uuidOf(job);

    test::awaitTask(jobs().deleteJob(job));

    // Version 0 expects an empty queue, version 3 exactly the uuid of this job.
    EXPECT_EQ(queued(), cloudVersion > 0 ? QStringList{uuid} : QStringList{});
    EXPECT_EQ(rowsOf(job), 0);
    EXPECT_TRUE(foldersGone(job));
  }
  EXPECT_EQ(rowsOf(kept), 5);
  EXPECT_TRUE(foldersExist(kept));
}

TEST_F(DsJobDeleteTest, AFailedDeleteLeavesEverythingAsItWas) {
  const long long job = jobWithFiles(QStringLiteral("J"), 3);
  // RAISE(ABORT) undoes only the statement that fired the trigger. The empty queue and the five
  // remaining rows therefore show that the other steps of the delete do not stay behind when this
  // one fails.
  db().execute(QStringLiteral("CREATE TRIGGER refuse AFTER DELETE ON jobs BEGIN SELECT RAISE(ABORT, 'refused'); END"));

  EXPECT_THROW(test::awaitTask(jobs().deleteJob(job)), DatabaseError);

  EXPECT_TRUE(queued().isEmpty());
  EXPECT_EQ(rowsOf(job), 5);
  // The folders may go only once the database part has succeeded, as removed files cannot be
  // rolled back.
  EXPECT_TRUE(foldersExist(job));
}

// Makes a file impossible to delete while it lives: the immutable flag where
// the process may set it (root), else a read-only parent folder (which only
// binds other users).
class StuckFile {
 public:
  // The paths are kept as encoded bytes because the system calls below take char pointers.
  explicit StuckFile(const QString& path)
      : path_(QFile::encodeName(path)), parent_(QFile::encodeName(QFileInfo(path).absolutePath())) {
    immutable_ = setImmutable(true);
    // Removing a file needs write permission on its folder, not on the file itself, hence 0555 on
    // the parent. Root ignores that permission, so for root this way is not tried and ok() stays
    // false.
    if (!immutable_ && ::geteuid() != 0) readOnlyParent_ = ::chmod(parent_.constData(), 0555) == 0;
  }
  // Undoes only what the constructor managed to set, so the scratch folder can be cleaned up
  // afterwards. As a local variable of the test it is destroyed before the fixture.
  ~StuckFile() {
    if (immutable_) setImmutable(false);
    if (readOnlyParent_) ::chmod(parent_.constData(), 0755);
  }
  // False when neither way worked. The test must then be skipped, because the file could be
  // deleted normally.
  bool ok() const { return immutable_ || readOnlyParent_; }

 private:
  // Returns false when the file cannot be opened, or when the file system or the process's rights
  // do not allow the flag.
  bool setImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      // The flags are read first and written back with one bit changed, so other attributes of the
      // file are kept.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  QByteArray path_;
  QByteArray parent_;
  bool immutable_ = false;
  bool readOnlyParent_ = false;
};

TEST_F(DsJobDeleteTest, AnUnremovableFolderIsRecordedAndTheDeleteStillCounts) {
  const long long job = jobWithFiles(QStringLiteral("J"), 3);
  const QString uuid = uuidOf(job);
  StuckFile stuck(env.path(QStringLiteral("photos/%1/job/general/a.jpg").arg(job)));
  if (!stuck.ok()) GTEST_SKIP() << "cannot make a file undeletable here";

  // The task has to finish without throwing although the photos folder cannot be removed.
  test::awaitTask(jobs().deleteJob(job));

  EXPECT_EQ(rowsOf(job), 0);
  // The cloud delete stays queued: the job is gone from the database, and the leftover folder does
  // not undo that.
  EXPECT_EQ(queued(), QStringList{uuid});
  EXPECT_TRUE(QFileInfo::exists(env.path(QStringLiteral("photos/%1").arg(job))));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_%1").arg(job))));  // still attempted
  const QList<LogFileEntry> logs = test::awaitTask(crashLog.listLogs());
  // Exactly one entry: the photos folder fails and is logged, while the reports folder is removed
  // without one.
  ASSERT_EQ(logs.size(), 1);
  const QString entry = test::awaitTask(crashLog.readLog(logs.front().name));
  EXPECT_TRUE(entry.contains(QStringLiteral("Type: HandledException"))) << entry.toStdString();
  EXPECT_TRUE(entry.contains(QStringLiteral("Removing the photos of deleted job %1").arg(job))) << entry.toStdString();
}

// ------------------------------------------------------------ job data

TEST_F(DsJobRepositoryTest, JobDataFieldsAreWrittenOnlyToDataColumns) {
  const DsJob job = create(QStringLiteral("A"));
  EXPECT_EQ(data().dataForJob(999), std::nullopt);
  EXPECT_EQ(data().dataForJob(job.id)->tableDensity, 1.025);

  clock->advance(2s);
  // Creating the job already marked it for upload. With the mark cleared, the one found below can
  // only come from updateFields.
  db().execute(QStringLiteral("DELETE FROM sync_dirty"));
  DbRow fields;
  fields.append(QStringLiteral("lbp"), 182.5);
  // The quote and the SQL text must come back unchanged, which shows that values are bound and not
  // pasted into the statement.
  fields.append(QStringLiteral("master"), QStringLiteral("Capt. O'Brien; DROP TABLE jobs"));
  fields.append(QStringLiteral("berthing"), QStringLiteral("port_side"));
  data().updateFields(job.id, fields);
  const DbRow d = row(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {job.id});
  EXPECT_EQ(d.value(QStringLiteral("lbp")), DbValue(182.5));
  EXPECT_EQ(d.value(QStringLiteral("master")), DbValue(QStringLiteral("Capt. O'Brien; DROP TABLE jobs")));
  EXPECT_EQ(d.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:02.123Z")));
  EXPECT_EQ(d.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));
  EXPECT_EQ(intOf(row(QStringLiteral("SELECT job_id FROM sync_dirty")), "job_id"), job.id);

  const QString before = d.asText(QStringLiteral("server_id")).value_or(QString());
  // The key and stamp columns exist but are not for callers to set. The fifth entry would smuggle
  // a second assignment into the statement if names were used unchecked, and the last is no column
  // at all.
  for (const char* column : {"job_id", "server_id", "created_at", "updated_at", "lbp = 1, server_id", "nope"}) {
    SCOPED_TRACE(column);
    DbRow bad;
    // A valid field comes first in each refused list. That breadth is still NULL afterwards shows
    // that nothing is written when a later name is refused.
    bad.append(QStringLiteral("breadth"), 32.2);
    bad.append(QLatin1String(column), QStringLiteral("x"));
    EXPECT_THROW(data().updateFields(job.id, bad), std::invalid_argument);
  }
  // A row accepts the same column twice, so the repository has to refuse it. lbp keeps 182.5
  // instead of becoming 1.0 or 2.0.
  DbRow twice;
  twice.append(QStringLiteral("lbp"), 1.0);
  twice.append(QStringLiteral("lbp"), 2.0);
  EXPECT_THROW(data().updateFields(job.id, twice), std::invalid_argument);
  const DbRow after = row(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {job.id});
  EXPECT_EQ(after.value(QStringLiteral("breadth")), DbValue(DbNull{}));
  EXPECT_EQ(after.asText(QStringLiteral("server_id")), before);
  EXPECT_EQ(after.value(QStringLiteral("lbp")), DbValue(182.5));

  // A job without a row: nothing happens.
  EXPECT_NO_THROW(data().updateFields(999, fields));
  // Updating id 999 must not insert a row for it, so only the row of the created job exists.
  EXPECT_EQ(db().query(QStringLiteral("SELECT job_id FROM ds_job_data")).size(), 1u);
}

}  // namespace
