// Sync bookkeeping on a real database file with every module's tables and
// triggers, as the program opens it: the quiet period, settling after a
// cycle, stamps, the cloud deletes queued inside a job's deletion with the
// version the job was known at, the uploads attempted since, the deletes
// already sent, and the step that adds these records to an older file.

#include "core/sync/sync_store.h"
#include "core/database/app_database.h"
#include "core/database/row_reader.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace tw;

namespace {

const QRegularExpression kSqliteStamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));

// The database file at path with this build's modules registered, opened.
std::unique_ptr<AppDatabase> openWithModules(const QString& path) {
  auto app = std::make_unique<AppDatabase>(path);
  app->registerModule(std::make_shared<DraftSurveyDatabaseModule>());
  app->registerModule(std::make_shared<StowageDatabaseModule>());
  app->initialize();
  return app;
}

class SyncStoreTest : public test::TidewickTest {
 protected:
  SyncStoreTest() : appOwner(openWithModules(env.scratchDir() + QStringLiteral("/sync.db"))), app(*appOwner) {}

  SqliteDatabase& db() { return app.database(); }

  long long addJob(std::optional<QString> uuid, long long cloudVersion) {
    DbRow row;
    row.append(QStringLiteral("name"), QStringLiteral("Job"));
    row.append(QStringLiteral("date"), QStringLiteral("2025-03-01"));
    row.append(QStringLiteral("cargo_type"), QStringLiteral("draft_survey"));
    row.append(QStringLiteral("mode"), QStringLiteral("standard"));
    row.append(QStringLiteral("created_at"), QStringLiteral("2025-03-01T08:00:00.000Z"));
    row.append(QStringLiteral("updated_at"), QStringLiteral("2025-03-01T08:00:00.000Z"));
    row.append(QStringLiteral("job_uuid"), uuid ? DbValue(*uuid) : DbValue(DbNull{}));
    row.append(QStringLiteral("cloud_version"), cloudVersion);
    return db().insert(QStringLiteral("jobs"), row);
  }

  // A dirty row stamped by SQLite's clock, shifted by a modifier ("-6 seconds").
  void touch(long long jobId, const QString& modifier) {
    db().execute(QStringLiteral("INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) "
                                "VALUES (?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?))"),
                 {jobId, modifier});
  }

  QList<long long> dirtyJobs() {
    QList<long long> ids;
    for (const DbRow& row : db().query(QStringLiteral("SELECT job_id FROM sync_dirty ORDER BY job_id"))) {
      ids << *row.asInt(QStringLiteral("job_id"));
    }
    return ids;
  }

  DbRow jobRow(long long id) { return *db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}); }

  std::vector<DbRow> pendingRows() {
    return db().query(QStringLiteral("SELECT job_uuid, requested_at FROM sync_pending_deletes ORDER BY job_uuid"));
  }

  // "uuid|hash" per recorded upload attempt, sorted.
  QStringList attempts() {
    QStringList rows;
    for (const DbRow& row : db().query(QStringLiteral(
             "SELECT job_uuid, content_hash FROM sync_upload_attempts ORDER BY job_uuid, content_hash"))) {
      rows << *row.asText(QStringLiteral("job_uuid")) + QLatin1Char('|') + *row.asText(QStringLiteral("content_hash"));
    }
    return rows;
  }

  std::unique_ptr<AppDatabase> appOwner;
  AppDatabase& app;
};

TEST_F(SyncStoreTest, NowIsSqliteUtcWithMilliseconds) {
  const QString now = SyncStore::now(db());
  EXPECT_TRUE(kSqliteStamp.match(now).hasMatch()) << now.toStdString();
}

struct QuietCase {
  const char* name;
  std::vector<const char*> ages;  // modifiers of the dirty rows, one job each
  bool dirty;
  bool settled;
};

class SyncStoreQuietTest : public SyncStoreTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(SyncStoreQuietTest, SettledOnlyAfterFiveQuietSeconds) {
  const QuietCase& c = GetParam();
  for (const char* age : c.ages) touch(addJob(std::nullopt, 0), QString::fromLatin1(age));
  EXPECT_EQ(SyncStore::hasDirty(db()), c.dirty);
  EXPECT_EQ(SyncStore::hasSettledDirty(db()), c.settled);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncStoreQuietTest,
                         ::testing::Values(QuietCase{"Empty", {}, false, false},
                                           QuietCase{"FourSecondsAgo", {"-4 seconds"}, true, false},
                                           QuietCase{"OneRecentAmongOld", {"-6 seconds", "-2 seconds"}, true, false},
                                           QuietCase{"AllOlderThanFive", {"-6 seconds", "-30 seconds"}, true, true},
                                           QuietCase{"JustNow", {"+0 seconds"}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncStoreTest, SettleRemovesRowsUpToTheCutOffAndOrphansAlways) {
  struct Case {
    const char* name;
    std::optional<int> onlyJob;  // index into jobs
    QList<int> remaining;        // indexes into jobs
  };
  const std::vector<Case> cases = {
      {"AllJobs", std::nullopt, {2}},
      {"OneJob", 0, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute(QStringLiteral("DELETE FROM sync_dirty"));
    db().execute(QStringLiteral("DELETE FROM jobs"));
    const QList<long long> jobs = {addJob(std::nullopt, 0), addJob(std::nullopt, 0), addJob(std::nullopt, 0)};
    const long long gone = addJob(std::nullopt, 0);
    db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {gone});

    touch(jobs[0], QStringLiteral("-10 seconds"));
    const QString cutoff = SyncStore::now(db());
    // A row stamped exactly at the cut-off is settled too.
    db().execute(QStringLiteral("INSERT INTO sync_dirty (job_id, touched_at) VALUES (?, ?)"), {jobs[1], cutoff});
    touch(jobs[2], QStringLiteral("+10 seconds"));  // changed while the cycle ran
    touch(gone, QStringLiteral("+10 seconds"));

    SyncStore::settleDirty(db(), cutoff, c.onlyJob ? std::optional<long long>(jobs[*c.onlyJob]) : std::nullopt);
    QList<long long> expected;
    for (const int i : c.remaining) expected << jobs[i];
    EXPECT_EQ(dirtyJobs(), expected);
  }
}

TEST_F(SyncStoreTest, StampClearsTheErrorAndRenewsTheTimeEvenWhenUnchanged) {
  const long long job = addJob(QStringLiteral("u-1"), 3);
  const long long other = addJob(QStringLiteral("u-2"), 5);
  for (const long long id : {job, other}) {
    db().execute(QStringLiteral("UPDATE jobs SET cloud_hash = 'h', cloud_synced_at = '2000-01-01T00:00:00.000Z', "
                                "cloud_error = 'http_500' WHERE id = ?"),
                 {id});
  }

  SyncStore::stamp(db(), job, QStringLiteral("h"), 3);

  const DbRow row = jobRow(job);
  EXPECT_EQ(row.asInt(QStringLiteral("cloud_version")), 3);
  EXPECT_EQ(row.asText(QStringLiteral("cloud_hash")), QStringLiteral("h"));
  EXPECT_TRUE(isNull(row.value(QStringLiteral("cloud_error"))));
  const QString synced = *row.asText(QStringLiteral("cloud_synced_at"));
  EXPECT_TRUE(kSqliteStamp.match(synced).hasMatch()) << synced.toStdString();
  EXPECT_GT(synced, QStringLiteral("2000-01-01T00:00:00.000Z"));

  SyncStore::stamp(db(), job, QStringLiteral("h2"), 4);
  EXPECT_EQ(jobRow(job).asInt(QStringLiteral("cloud_version")), 4);
  EXPECT_EQ(jobRow(job).asText(QStringLiteral("cloud_hash")), QStringLiteral("h2"));

  const DbRow untouched = jobRow(other);
  EXPECT_EQ(untouched.asText(QStringLiteral("cloud_error")), QStringLiteral("http_500"));
  EXPECT_EQ(untouched.asText(QStringLiteral("cloud_synced_at")), QStringLiteral("2000-01-01T00:00:00.000Z"));

  SyncStore::setError(db(), other, QStringLiteral("conflict:abc"));
  EXPECT_EQ(jobRow(other).asText(QStringLiteral("cloud_error")), QStringLiteral("conflict:abc"));
  EXPECT_TRUE(isNull(jobRow(job).value(QStringLiteral("cloud_error"))));
}

TEST_F(SyncStoreTest, ClearDirtyRemovesOnlyThatJob) {
  const long long a = addJob(std::nullopt, 0);
  const long long b = addJob(std::nullopt, 0);
  touch(a, QStringLiteral("-1 seconds"));
  touch(b, QStringLiteral("-1 seconds"));
  SyncStore::clearDirty(db(), a);
  EXPECT_EQ(dirtyJobs(), QList<long long>{b});
}

TEST_F(SyncStoreTest, PendingDeletesOldestFirstAndNullIsAnError) {
  db().execute(QStringLiteral(
      "INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES ('late', '2025-03-02T00:00:00.000Z'), "
      "('early', '2025-03-01T00:00:00.000Z'), ('middle', '2025-03-01T12:00:00.000Z')"));
  EXPECT_EQ(SyncStore::pendingDeletes(db()), (QStringList{"early", "middle", "late"}));

  // A TEXT primary key accepts NULL in SQLite; such a row means a broken database.
  db().execute(QStringLiteral(
      "INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES (NULL, '2025-03-03T00:00:00.000Z')"));
  EXPECT_THROW(SyncStore::pendingDeletes(db()), RowTypeError);
}

TEST_F(SyncStoreTest, EnqueueDeleteForJobsWhoseCopyMayHaveReachedTheCloud) {
  struct Case {
    const char* name;
    std::optional<QString> uuid;
    long long cloudVersion;
    std::optional<QString> attemptFor;  // an upload attempt recorded for this UUID
    bool queued;
  };
  const std::vector<Case> cases = {
      {"Synced", QStringLiteral("u-synced"), 2, std::nullopt, true},
      {"SyncedAndSentAgain", QStringLiteral("u-again"), 3, QStringLiteral("u-again"), true},
      {"UploadAnswerLost", QStringLiteral("u-sent"), 0, QStringLiteral("u-sent"), true},
      {"NeverUploaded", QStringLiteral("u-local"), 0, std::nullopt, false},
      {"OnlyAnotherJobWasSent", QStringLiteral("u-quiet"), 0, QStringLiteral("u-other"), false},
      {"NoUuid", std::nullopt, 7, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute(QStringLiteral("DELETE FROM sync_pending_deletes"));
    const long long job = addJob(c.uuid, c.cloudVersion);
    if (c.attemptFor) SyncStore::recordUploadAttempt(db(), *c.attemptFor, QStringLiteral("h-1"));
    // The fingerprint of the copy deleted is asked only for a queued delete,
    // while the job's rows are still there to read.
    bool asked = false;
    db().transaction([&](SqliteDatabase& txn) {
      SyncStore::enqueueDeleteIfSynced(txn, job, [&]() -> std::optional<QString> {
        asked = true;
        EXPECT_TRUE(txn.queryFirst(QStringLiteral("SELECT 1 FROM jobs WHERE id = ?"), {job}));
        return QStringLiteral("print-of-the-deleted-copy");
      });
      txn.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
    });
    EXPECT_EQ(asked, c.queued);
    const std::vector<DbRow> rows = pendingRows();
    ASSERT_EQ(rows.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(rows[0].asText(QStringLiteral("job_uuid")), c.uuid);
      EXPECT_TRUE(kSqliteStamp.match(*rows[0].asText(QStringLiteral("requested_at"))).hasMatch());
      EXPECT_EQ(SyncStore::pendingDeleteEntries(db()),
                (std::vector<SyncStore::PendingDelete>{
                    {*c.uuid, std::optional<long long>(c.cloudVersion), QStringLiteral("print-of-the-deleted-copy")}}));
    }
  }
}

// A delete queued again for the same job (its merged or uploaded copy
// deleted meanwhile) keeps the fingerprint of the copy deleted here; a job
// whose fingerprint could not be taken queues its delete without one.
TEST_F(SyncStoreTest, ARequeuedDeleteKeepsTheFingerprintOfTheCopyDeletedHere) {
  const long long job = addJob(QStringLiteral("u-print"), 4);
  const long long blind = addJob(QStringLiteral("u-blind"), 2);
  db().transaction([&](SqliteDatabase& txn) {
    SyncStore::enqueueDeleteIfSynced(txn, job, [] { return std::optional<QString>(QStringLiteral("print-a")); });
    SyncStore::enqueueDeleteIfSynced(txn, blind, [] { return std::optional<QString>(); });
    txn.execute(QStringLiteral("DELETE FROM jobs WHERE id IN (?, ?)"), {job, blind});
  });
  SyncStore::enqueueDelete(db(), QStringLiteral("u-print"), 5);
  SyncStore::enqueueDelete(db(), QStringLiteral("u-new"), 1);
  std::vector<SyncStore::PendingDelete> entries = SyncStore::pendingDeleteEntries(db());
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.jobUuid < y.jobUuid; });
  EXPECT_EQ(entries, (std::vector<SyncStore::PendingDelete>{
                         {QStringLiteral("u-blind"), 2, std::nullopt},
                         {QStringLiteral("u-new"), 1, std::nullopt},
                         {QStringLiteral("u-print"), 5, QStringLiteral("print-a")},
                     }));
}

TEST_F(SyncStoreTest, AStampForgetsTheUploadAttemptsOfItsJobOnly) {
  const long long job = addJob(QStringLiteral("u-1"), 0);
  addJob(QStringLiteral("u-2"), 0);
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-1"), QStringLiteral("h-a"));
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-1"), QStringLiteral("h-b"));
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-1"), QStringLiteral("h-a"));  // sent twice: one row
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-2"), QStringLiteral("h-c"));
  EXPECT_EQ(attempts(), (QStringList{"u-1|h-a", "u-1|h-b", "u-2|h-c"}));
  EXPECT_TRUE(SyncStore::wasUploadAttempted(db(), QStringLiteral("u-1"), QStringLiteral("h-b")));
  EXPECT_FALSE(SyncStore::wasUploadAttempted(db(), QStringLiteral("u-1"), QStringLiteral("h-c")));

  // A stamp of a job that is gone changes nothing.
  EXPECT_FALSE(SyncStore::stamp(db(), job + 100, QStringLiteral("h-a"), 1));
  EXPECT_EQ(attempts().size(), 3);

  EXPECT_TRUE(SyncStore::stamp(db(), job, QStringLiteral("h-b"), 2));
  EXPECT_EQ(attempts(), QStringList{"u-2|h-c"});
  EXPECT_FALSE(SyncStore::hasUploadAttempts(db(), QStringLiteral("u-1")));
  EXPECT_TRUE(SyncStore::hasUploadAttempts(db(), QStringLiteral("u-2")));
}

TEST_F(SyncStoreTest, SettledDeletesGoWithTheirAttemptsAndSentOnesAreRememberedWhileListed) {
  SyncStore::enqueueDelete(db(), QStringLiteral("u-1"), 4);
  SyncStore::enqueueDelete(db(), QStringLiteral("u-2"), 0);
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-1"), QStringLiteral("h"));
  SyncStore::recordUploadAttempt(db(), QStringLiteral("u-2"), QStringLiteral("h"));
  SyncStore::settleDelete(db(), QStringLiteral("u-1"));
  EXPECT_EQ(
      SyncStore::pendingDeleteEntries(db()),
      (std::vector<SyncStore::PendingDelete>{{QStringLiteral("u-2"), std::optional<long long>(0), std::nullopt}}));
  EXPECT_EQ(attempts(), QStringList{"u-2|h"});

  SyncStore::recordSentDelete(db(), QStringLiteral("u-1"), 4);
  SyncStore::recordSentDelete(db(), QStringLiteral("u-3"), 1);
  SyncStore::recordSentDelete(db(), QStringLiteral("u-3"), 2);  // sent again later: the newer version
  EXPECT_EQ(SyncStore::sentDeleteVersion(db(), QStringLiteral("u-1")), 4);
  EXPECT_EQ(SyncStore::sentDeleteVersion(db(), QStringLiteral("u-3")), 2);
  EXPECT_EQ(SyncStore::sentDeleteVersion(db(), QStringLiteral("u-9")), std::nullopt);

  SyncStore::forgetSentDeletesExcept(db(), {QStringLiteral("u-3"), QStringLiteral("u-7")});
  EXPECT_EQ(SyncStore::sentDeleteVersion(db(), QStringLiteral("u-1")), std::nullopt);
  EXPECT_EQ(SyncStore::sentDeleteVersion(db(), QStringLiteral("u-3")), 2);
  SyncStore::forgetSentDelete(db(), QStringLiteral("u-3"));
  EXPECT_EQ(db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM sync_sent_deletes"))->asInt(QStringLiteral("c")),
            0);
}

// The file as an earlier schema left it, or a current file that an older
// build opened and marked back: the steps add what is missing and nothing
// else; a delete queued before them carries no known version or fingerprint.
TEST_F(SyncStoreTest, OlderFilesGetTheDeleteRecordsOnOpening) {
  struct Case {
    const char* name;
    int version;
    bool withoutDeleteRecords;  // the shape before the known versions
    bool withoutFingerprint;    // the shape before the fingerprints
    std::optional<long long> knownVersion;
  };
  const auto shapeOf = [](SqliteDatabase& db) {
    QStringList shape;
    for (const DbRow& row : db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE "
                                                    "'sqlite_%' ORDER BY type, name"))) {
      shape << row.asText(QStringLiteral("name")).value_or(QString()) + QLatin1Char('|') +
                   row.asText(QStringLiteral("sql")).value_or(QString());
    }
    return shape;
  };
  const QStringList current = shapeOf(db());
  for (const Case c : {Case{"Version39Shape", 39, true, true, std::nullopt}, Case{"Version40Shape", 40, false, true, 3},
                       Case{"MarkedBackTo39ByAnOlderBuild", 39, false, false, std::nullopt},
                       Case{"MarkedBackTo40ByAnOlderBuild", 40, false, false, 3}}) {
    SCOPED_TRACE(c.name);
    const QString path = env.scratchDir() + QStringLiteral("/%1.db").arg(QLatin1String(c.name));
    openWithModules(path).reset();
    {
      std::unique_ptr<SqliteDatabase> raw = SqliteDatabase::open(path);
      if (c.withoutFingerprint) {
        raw->execute(QStringLiteral("ALTER TABLE sync_pending_deletes DROP COLUMN fingerprint"));
      }
      if (c.withoutDeleteRecords) {
        raw->execute(QStringLiteral("DROP TABLE sync_upload_attempts"));
        raw->execute(QStringLiteral("DROP TABLE sync_sent_deletes"));
        raw->execute(QStringLiteral("ALTER TABLE sync_pending_deletes DROP COLUMN known_version"));
        raw->execute(
            QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES ('u-old', "
                           "'2025-03-01T00:00:00.000Z')"));
      } else {
        raw->execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at, known_version) VALUES "
                                    "('u-old', '2025-03-01T00:00:00.000Z', ?)"),
                     {c.knownVersion ? DbValue(*c.knownVersion) : DbValue(DbNull{})});
      }
      raw->setUserVersion(c.version);
    }
    std::unique_ptr<AppDatabase> reopened = openWithModules(path);
    SqliteDatabase& upgraded = reopened->database();
    EXPECT_EQ(upgraded.userVersion(), 41);
    EXPECT_EQ(shapeOf(upgraded), current);
    EXPECT_EQ(SyncStore::pendingDeleteEntries(upgraded),
              (std::vector<SyncStore::PendingDelete>{{QStringLiteral("u-old"), c.knownVersion, std::nullopt}}));
  }
}

TEST_F(SyncStoreTest, DeletingASyncedJobTwiceKeepsOneRenewedRow) {
  db().execute(QStringLiteral(
      "INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES ('u-twice', '2000-01-01T00:00:00.000Z'), "
      "('u-other', '2000-01-01T00:00:00.000Z')"));
  // The same job imported again after its first deletion.
  const long long job = addJob(QStringLiteral("u-twice"), 4);
  db().transaction([&](SqliteDatabase& txn) { SyncStore::enqueueDeleteIfSynced(txn, job); });

  const std::vector<DbRow> rows = pendingRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].asText(QStringLiteral("requested_at")), QStringLiteral("2000-01-01T00:00:00.000Z"));  // u-other
  EXPECT_EQ(rows[1].asText(QStringLiteral("job_uuid")), QStringLiteral("u-twice"));
  EXPECT_GT(*rows[1].asText(QStringLiteral("requested_at")), QStringLiteral("2000-01-01T00:00:00.000Z"));
}

TEST_F(SyncStoreTest, EnqueueBelongsToTheCallersTransaction) {
  const long long job = addJob(QStringLiteral("u-rollback"), 1);

  // The deletion fails after the enqueue: nothing of it stays.
  EXPECT_THROW(db().transaction([&](SqliteDatabase& txn) {
    SyncStore::enqueueDeleteIfSynced(txn, job);
    txn.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
    throw std::runtime_error("photo folder failed");
  }),
               std::runtime_error);
  EXPECT_TRUE(pendingRows().empty());
  EXPECT_EQ(jobRow(job).asText(QStringLiteral("job_uuid")), QStringLiteral("u-rollback"));

  // The enqueue fails: the caller's earlier work in the transaction rolls back.
  db().execute(QStringLiteral("DROP TABLE sync_pending_deletes"));
  EXPECT_THROW(db().transaction([&](SqliteDatabase& txn) {
    txn.execute(QStringLiteral("UPDATE jobs SET name = 'changed' WHERE id = ?"), {job});
    SyncStore::enqueueDeleteIfSynced(txn, job);
  }),
               DatabaseError);
  EXPECT_EQ(jobRow(job).asText(QStringLiteral("name")), QStringLiteral("Job"));

  // Outside a transaction it refuses to run.
  EXPECT_THROW(SyncStore::enqueueDeleteIfSynced(db(), job), std::logic_error);
}

}  // namespace
