// Row UUIDs, the identity columns of a new job, and reading and filling a
// job's vessel name.

#include "core/jobs/job_identity.h"
#include "core/database/app_database.h"
#include "core/jobs/job_vessel_repository.h"
#include "core/jobs/uuid_generator.h"
#include "log_capture.h"
#include "test_env.h"
#include "uuid_pattern.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSet>

using namespace tw;

namespace {

// Collects the console lines written while it lives.
TEST(UuidGenerator, GivesDistinctVersion4Texts) {
  // A set drops duplicates, so it reaches the full 2000 only if no text came twice. The form is
  // asserted inside the loop, which stops at the first malformed text.
  QSet<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString uuid = UuidGenerator::generate();
    ASSERT_TRUE(tw::test::isLowercaseUuidV4(uuid)) << uuid.toStdString();
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 2000);
}

TEST(JobIdentity, NewJobColumnsInOrder) {
  int made = 0;
  std::optional<long long> user;
  // Both callbacks capture by reference, so setting the user later changes what this same object
  // returns, without building a new one.
  JobIdentity identity([&] { return QStringLiteral("uuid-%1").arg(++made); }, [&] { return user; });

  DbRow nobody = identity.newJobColumns();
  QStringList names;
  // Walks the columns in the row's own order, so the comparison fails on a reordered column as
  // well as on a missing or extra one.
  for (const auto& [name, value] : nobody.columns()) names << name;
  EXPECT_EQ(names, QStringList({QStringLiteral("job_uuid"), QStringLiteral("owner_user_id"),
                                QStringLiteral("cloud_version"), QStringLiteral("cloud_synced_at")}));
  EXPECT_EQ(nobody.asText(QStringLiteral("job_uuid")), QStringLiteral("uuid-1"));
  // With nobody signed in the column is still present and holds null, as the list of names above
  // shows.
  EXPECT_TRUE(isNull(nobody.value(QStringLiteral("owner_user_id"))));
  EXPECT_EQ(nobody.asInt(QStringLiteral("cloud_version")), 0);
  EXPECT_TRUE(isNull(nobody.value(QStringLiteral("cloud_synced_at"))));

  user = 42;
  const DbRow signedIn = identity.newJobColumns();
  // The counter is raised before it is used, giving uuid-1 and then uuid-2. Each call therefore
  // takes a fresh UUID, and a row must not be requested twice for one job.
  EXPECT_EQ(signedIn.asText(QStringLiteral("job_uuid")), QStringLiteral("uuid-2"));
  EXPECT_EQ(signedIn.asInt(QStringLiteral("owner_user_id")), 42);
}

TEST(JobIdentity, SharedReadsTheInstalledSignedInUser) {
  const DbRow nobody = JobIdentity::shared().newJobColumns();
  EXPECT_TRUE(isNull(nobody.value(QStringLiteral("owner_user_id"))));
  EXPECT_TRUE(tw::test::isLowercaseUuidV4(*nobody.asText(QStringLiteral("job_uuid"))));
  setSignedInUserIdReader([] { return std::optional<long long>(7); });
  EXPECT_EQ(JobIdentity::shared().newJobColumns().asInt(QStringLiteral("owner_user_id")), 7);
  // The reader is shared by the whole process, so it must be removed again. A reader left behind
  // would give later tests user 7 as the owner, and would break the first check here if this test
  // were repeated.
  setSignedInUserIdReader(nullptr);
  EXPECT_TRUE(isNull(JobIdentity::shared().newJobColumns().value(QStringLiteral("owner_user_id"))));
}

class JobVesselRepositoryTest : public tw::test::TidewickTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<tw::test::FakeClock>();
    // The fake clock is installed before any job is written, so that the time stamped on a filled
    // row is fixed and can be compared as text.
    Clock::setCurrent(clock);
    database.initialize();
  }

  // Both time columns get the word "created" instead of a time, so any later write to updated_at
  // is visible. The vessel is bound as a parameter, which lets a case store a real null.
  long long addJob(const DbValue& vessel) {
    database.database().execute(QStringLiteral("INSERT INTO jobs (name, vessel, date, mode, created_at, updated_at) "
                                               "VALUES ('j', ?, '2024-05-01', 'n/a', 'created', 'created')"),
                                {vessel});
    // Must be read straight after the insert, because another insert on this connection would
    // replace it.
    return database.database().lastInsertRowId();
  }
  // Dereferences the result without a check, so the id must be that of an existing row.
  DbRow job(long long id) {
    return *database.database().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id});
  }

  std::shared_ptr<tw::test::FakeClock> clock;
  AppDatabase database{env.scratchDir() + QStringLiteral("/jobs.db")};
  // Built from the database, so it has to be declared after it. Opening the file is left to
  // SetUp().
  JobVesselRepository repository{database};
};

TEST_F(JobVesselRepositoryTest, VesselNameIsTrimmedAndBlankIsNone) {
  struct Case {
    DbValue stored;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {DbNull{}, std::nullopt},
      {QStringLiteral(""), std::nullopt},
      {QStringLiteral(" \t  "), std::nullopt},
      {QStringLiteral("  MV Nordic Star \n"), QStringLiteral("MV Nordic Star")},
  };
  for (const Case& c : cases) {
    const long long id = addJob(c.stored);
    EXPECT_EQ(repository.vesselNameFor(id), c.expected) << id;
  }
  // An unknown id gives the same answer as a job without a name. The ids in this fresh database
  // start low, so 999 is free.
  EXPECT_EQ(repository.vesselNameFor(999), std::nullopt);
}

TEST_F(JobVesselRepositoryTest, FillsOnlyAMissingName) {
  const long long blank = addJob(QStringLiteral("   "));
  const long long named = addJob(QStringLiteral("MV Aurora"));
  tw::test::LogCapture capture;

  // The stored name is missing here, but the offered one is blank after trimming, so nothing is
  // written.
  EXPECT_FALSE(repository.fillVesselNameIfEmpty(blank, QStringLiteral("  \t ")));
  EXPECT_FALSE(repository.fillVesselNameIfEmpty(named, QStringLiteral("MV Other")));
  EXPECT_TRUE(capture.lines().isEmpty());
  EXPECT_EQ(job(named).asText(QStringLiteral("vessel")), QStringLiteral("MV Aurora"));
  // The untouched marker shows that a refused fill leaves the row's time alone as well as its
  // name.
  EXPECT_EQ(job(named).asText(QStringLiteral("updated_at")), QStringLiteral("created"));

  EXPECT_TRUE(repository.fillVesselNameIfEmpty(blank, QStringLiteral("  MV Borealis  ")));
  EXPECT_EQ(job(blank).asText(QStringLiteral("vessel")), QStringLiteral("MV Borealis"));
  EXPECT_EQ(job(blank).asText(QStringLiteral("updated_at")), QStringLiteral("2024-05-01T16:05:00.000Z"));

  // An unknown job has no name to protect, so the call gets as far as the update and matches no
  // row. It returns false like the refusals above but, unlike them, writes a log line, with
  // rows=0.
  EXPECT_FALSE(repository.fillVesselNameIfEmpty(999, QStringLiteral("MV Ghost")));
  EXPECT_EQ(capture.lines(), QStringList({QStringLiteral("[JobVesselRepository] filled job=%1 rows=1").arg(blank),
                                          QStringLiteral("[JobVesselRepository] filled job=999 rows=0")}));
}

TEST_F(JobVesselRepositoryTest, ClosedDatabaseIsAStateError) {
  // Constructed but not initialized, which is the state both repository methods must report.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  JobVesselRepository repo(closed);
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { repo.vesselNameFor(1); }, [&] { repo.fillVesselNameIfEmpty(1, QStringLiteral("MV")); }}) {
    try {
      call();
      // Reached only if the call returns normally. The explicit try block is there to compare the
      // message too, and an exception of another type would leave the loop and fail the test.
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  }
}

}  // namespace
