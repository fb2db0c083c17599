// Sync bookkeeping on a real database file: the quiet period, settling after
// a cycle, stamps, and the cloud deletes queued inside a job's deletion.

#include "core/sync/sync_store.h"
#include "core/database/app_database.h"
#include "core/database/row_reader.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>

using namespace tw;

namespace {

const QRegularExpression kSqliteStamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));

class SyncStoreTest : public test::TidewickTest {
 protected:
  SyncStoreTest() : app(env.scratchDir() + QStringLiteral("/sync.db")) { app.initialize(); }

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

  AppDatabase app;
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

TEST_F(SyncStoreTest, EnqueueDeleteOnlyForJobsWithACloudCopy) {
  struct Case {
    const char* name;
    std::optional<QString> uuid;
    long long cloudVersion;
    bool queued;
  };
  const std::vector<Case> cases = {
      {"Synced", QStringLiteral("u-synced"), 2, true},
      {"NeverUploaded", QStringLiteral("u-local"), 0, false},
      {"NoUuid", std::nullopt, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute(QStringLiteral("DELETE FROM sync_pending_deletes"));
    const long long job = addJob(c.uuid, c.cloudVersion);
    db().transaction([&](SqliteDatabase& txn) {
      SyncStore::enqueueDeleteIfSynced(txn, job);
      txn.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
    });
    const std::vector<DbRow> rows = pendingRows();
    ASSERT_EQ(rows.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(rows[0].asText(QStringLiteral("job_uuid")), c.uuid);
      EXPECT_TRUE(kSqliteStamp.match(*rows[0].asText(QStringLiteral("requested_at"))).hasMatch());
    }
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
