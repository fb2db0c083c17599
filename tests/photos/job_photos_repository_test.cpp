// job_photos on a real database file with the photo files on disk: counts,
// bucket order, labels, reassignment, bucket and photo deletion, and reading
// rows strictly.

#include "core/photos/job_photos_repository.h"
#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "photo_test_support.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QFileInfo>

using namespace tw;
using tw::test::awaitTask;

namespace {

// The fixture pairs a real database file with a real photo folder, and the repository under test
// works on both. A picture is first copied into storage and then recorded with the path that the
// copy returned, so a test can compare rows and disk after a repository call. SetUp opens the
// database and adds one job before the test body runs. The fake clock decides the created_at
// stamps, and bucket order follows from them.
class JobPhotosRepositoryTest : public tw::test::TidewickTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<tw::test::FakeClock>();
    // The clock is installed before the database opens and before any photo is stamped, so
    // created_at values are predictable to the millisecond.
    Clock::setCurrent(clock);
    database.initialize();
    job = addJob();
  }

  long long addJob() {
    database.database().execute(QStringLiteral(
        "INSERT INTO jobs (name, date, mode, created_at, updated_at) VALUES ('j', '2024-05-01', 'n/a', 'c', 'c')"));
    // The id belongs to the latest insert on this connection, so it has to be read before another
    // row is added.
    return database.database().lastInsertRowId();
  }

  // Copies a new picture into the bucket's folder and records it, one
  // millisecond after the previous one.
  JobPhoto addPhoto(long long jobId, const QString& category) {
    // Without this step two photos could share a created_at, and their order in a bucket would
    // rest on the tie rule instead of on time.
    clock->advance(std::chrono::milliseconds(1));
    // The source name is reused by each call. That works because storage keeps its own copy and
    // the copy is awaited before the next call can overwrite the source.
    const QString source = tw::test::writeJpeg(env.scratchDir() + "/source.jpg", QSize(16, 16));
    const QString stored = *awaitTask(storage.copyFile(source, JobPhotoCategory::folderFor(jobId, category)));
    return repository.insertPhoto(jobId, category, stored);
  }

  // Reduces photos to their ids. A reassigned photo no longer equals the object returned at
  // insertion, since its category has changed, but its id stays comparable.
  QStringList ids(const QList<JobPhoto>& photos) {
    QStringList out;
    for (const JobPhoto& p : photos) out << QString::number(p.id);
    return out;
  }

  std::shared_ptr<tw::test::FakeClock> clock;
  AppDatabase database{env.scratchDir() + QStringLiteral("/photos.db")};
  PhotoStorageService storage;
  // Built from the two members above, so it must stay declared after them: C++ initialises members
  // in declaration order.
  JobPhotosRepository repository{database, storage};
  long long job = 0;
};

// The digits after hold_ are read as a number, so hold_03 loses its zero and becomes "Hold 3". A
// key that doesn't fit comes back unchanged, including hold_ without digits, trailing letters and
// a number of twenty digits, which is too large for a 64-bit integer.
TEST(JobPhotoCategory, Labels) {
  const std::pair<const char*, const char*> cases[] = {
      {"general", "General"},       {"hold_12", "Hold 12"},
      {"hold_03", "Hold 3"},        {"hold_1", "Hold 1"},
      {"hold_x", "hold_x"},         {"hold_", "hold_"},
      {"hold_1a", "hold_1a"},       {"hc_vessel", "hc_vessel"},
      {"ds_general", "ds_general"}, {"hc_area_5", "hc_area_5"},
      {"General", "General"},       {"hold_99999999999999999999", "hold_99999999999999999999"},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(JobPhotoCategory::labelFor(key), label) << key;
}

TEST_F(JobPhotosRepositoryTest, CountsPerCategoryAndBucketsOldestFirst) {
  EXPECT_TRUE(repository.photoCountsByCategory(job).isEmpty());

  const JobPhoto first = addPhoto(job, "hold_1");
  const JobPhoto second = addPhoto(job, "hold_1");
  addPhoto(job, "general");
  addPhoto(addJob(), "hold_1");  // another job's photo counts for that job only

  // Map equality also proves that categories without photos get no entry, rather than an entry of
  // zero.
  EXPECT_EQ(repository.photoCountsByCategory(job), (QMap<QString, int>{{"hold_1", 2}, {"general", 1}}));
  const QList<JobPhoto> bucket = repository.photosForBucket(job, "hold_1");
  ASSERT_EQ(bucket.size(), 2);
  EXPECT_EQ(bucket[0], first);
  EXPECT_EQ(bucket[1], second);
  EXPECT_EQ(bucket[0].caption, std::nullopt);
  EXPECT_EQ(bucket[0].jobId, job);
  // JobPhoto doesn't carry created_at, so the stamp is read from the table. It ends in .001
  // because addPhoto moved the clock by one millisecond before the first insert.
  EXPECT_EQ(database.database()
                .queryFirst("SELECT created_at FROM job_photos WHERE id = ?", {first.id})
                ->asText("created_at"),
            QStringLiteral("2024-05-01T16:05:00.001Z"));
}

TEST_F(JobPhotosRepositoryTest, StampsWithAndWithoutMicrosecondsKeepTheirOrder) {
  // .123Z (no microseconds) is earlier than .123456Z, though it sorts after
  // it as text; rows of one instant stay in insertion order.
  for (const char* stamp : {"2025-03-14T08:30:05.123Z", "2025-03-14T08:30:05.123456Z", "2025-03-14T08:30:05.124Z",
                            "2025-03-14T08:30:05.002Z"}) {
    // Plain SQL lets the test choose created_at, which insertPhoto takes no argument for. The
    // filepath repeats the stamp so that the resulting order can be read from the photos.
    database.database().execute(
        "INSERT INTO job_photos (job_id, category, filepath, caption, created_at) VALUES (?, 'general', ?, NULL, ?)",
        {job, QString::fromLatin1(stamp), QString::fromLatin1(stamp)});
  }
  QStringList order;
  for (const JobPhoto& p : repository.photosForBucket(job, "general")) order << p.filepath;
  // Compared as text, the fourth character after the point decides: '4' sorts before 'Z', which
  // would put .123456Z ahead of .123Z. Compared as time, .123Z is 123000 microseconds and comes
  // before 123456.
  EXPECT_EQ(order, QStringList({"2025-03-14T08:30:05.002Z", "2025-03-14T08:30:05.123Z", "2025-03-14T08:30:05.123456Z",
                                "2025-03-14T08:30:05.124Z"}));
}

TEST_F(JobPhotosRepositoryTest, ReassignedHoldJoinsGeneralButItsFilesStay) {
  const JobPhoto generalOld = addPhoto(job, "general");
  const JobPhoto hold3a = addPhoto(job, "hold_3");
  const JobPhoto hold3b = addPhoto(job, "hold_3");
  const JobPhoto generalNew = addPhoto(job, "general");
  // Capture starts after the photos are added, so the comparison at the end sees the lines of the
  // two reassignments alone.
  tw::test::LogCapture log;

  EXPECT_EQ(repository.reassignBucketToGeneral(job, "hold_3"), 2);
  // A bucket without photos is no error: the result is 0 and the call is still logged.
  EXPECT_EQ(repository.reassignBucketToGeneral(job, "hold_4"), 0);

  const QList<JobPhoto> general = repository.photosForBucket(job, "general");
  // The four photos were stamped one millisecond apart, so the moved ones land between the two
  // general ones by time instead of being appended.
  EXPECT_EQ(ids(general), ids({generalOld, hold3a, hold3b, generalNew}));
  for (const JobPhoto& moved : {general[1], general[2]}) {
    // Only the category in the row changes. After a reassignment the folder in filepath no longer
    // matches the category, so the file must be found through filepath.
    EXPECT_TRUE(moved.filepath.startsWith(QStringLiteral("photos/%1/job/hold_3/").arg(job)));
    EXPECT_TRUE(QFileInfo::exists(env.path(moved.filepath)));
  }
  EXPECT_TRUE(repository.photosForBucket(job, "hold_3").isEmpty());
  EXPECT_EQ(
      log.lines(),
      QStringList({QStringLiteral("[JobPhotosRepository] reassign job=%1 from=hold_3 to=general rows=2").arg(job),
                   QStringLiteral("[JobPhotosRepository] reassign job=%1 from=hold_4 to=general rows=0").arg(job)}));
}

TEST_F(JobPhotosRepositoryTest, DeletingBucketsAndPhotosRemovesRowsThenFiles) {
  const JobPhoto a = addPhoto(job, "hc_area_4");
  addPhoto(job, "hc_area_4");
  const JobPhoto kept = addPhoto(job, "hc_vessel");
  tw::test::LogCapture log;

  EXPECT_EQ(awaitTask(repository.deleteBucket(job, "hc_area_4")), 2);
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos/%1/job/hc_area_4").arg(job))));
  EXPECT_FALSE(QFileInfo::exists(env.path(a.filepath)));

  // An empty bucket still loses its folder.
  QDir().mkpath(env.path(QStringLiteral("photos/%1/job/hold_2").arg(job)));
  EXPECT_EQ(awaitTask(repository.deleteBucket(job, "hold_2")), 0);
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos/%1/job/hold_2").arg(job))));

  // The photo object is passed whole and still holds its filepath, which lets the same call be
  // repeated below when the row no longer exists.
  awaitTask(repository.deletePhoto(kept));
  EXPECT_FALSE(QFileInfo::exists(env.path(kept.filepath)));
  EXPECT_TRUE(repository.photoCountsByCategory(job).isEmpty());
  awaitTask(repository.deletePhoto(kept));  // row and file gone already: nothing fails

  EXPECT_EQ(
      log.lines(),
      QStringList(
          {QStringLiteral("[JobPhotosRepository] deleteBucket job=%1 category=hc_area_4 rows=2").arg(job),
           QStringLiteral("[JobPhotosRepository] deleteBucket job=%1 category=hold_2 rows=0").arg(job),
           QStringLiteral("[JobPhotosRepository] delete job=%1 category=hc_vessel id=%2").arg(job).arg(kept.id),
           QStringLiteral("[JobPhotosRepository] delete job=%1 category=hc_vessel id=%2").arg(job).arg(kept.id)}));
}

TEST_F(JobPhotosRepositoryTest, RowsAreReadStrictly) {
  DbRow row;
  row.append("id", 5LL);
  row.append("job_id", 2LL);
  row.append("category", QStringLiteral("general"));
  row.append("filepath", QStringLiteral("photos/2/job/general/p.jpg"));
  row.append("caption", DbNull{});
  row.append("created_at", QStringLiteral("2025-03-14T08:30:05.123456Z"));
  // created_at has to be present and readable even though the resulting photo has no field for it,
  // as the last two throwing cases below show.
  const JobPhoto photo = JobPhoto::fromRow(row);
  EXPECT_EQ(photo, (JobPhoto{5, 2, "general", "photos/2/job/general/p.jpg", std::nullopt}));

  // Copies the good row with one column replaced, so a throw can be traced to that column.
  auto with = [&](const char* column, DbValue value) {
    DbRow changed;
    for (const auto& [name, v] : row.columns()) changed.append(name, name == column ? value : v);
    return changed;
  };
  EXPECT_EQ(JobPhoto::fromRow(with("caption", QStringLiteral("Bow"))).caption, QStringLiteral("Bow"));
  // A value of the wrong type is refused instead of converted: the text "5" is not taken as the id
  // 5. Text that can't be read as a time gives the separate format error.
  EXPECT_THROW(JobPhoto::fromRow(with("id", QStringLiteral("5"))), JobPhotoRowTypeError);
  EXPECT_THROW(JobPhoto::fromRow(with("job_id", DbNull{})), JobPhotoRowTypeError);
  EXPECT_THROW(JobPhoto::fromRow(with("filepath", 3LL)), JobPhotoRowTypeError);
  EXPECT_THROW(JobPhoto::fromRow(with("caption", 1LL)), JobPhotoRowTypeError);
  EXPECT_THROW(JobPhoto::fromRow(with("created_at", DbNull{})), JobPhotoRowTypeError);
  EXPECT_THROW(JobPhoto::fromRow(with("created_at", QStringLiteral("yesterday"))), JobPhotoRowFormatError);

  // One bad row ends the whole read.
  database.database().execute(
      "INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, 'general', 'x.jpg', 'soon')", {job});
  EXPECT_THROW(repository.photosForBucket(job, "general"), JobPhotoRowFormatError);
}

TEST_F(JobPhotosRepositoryTest, ClosedDatabaseIsAStateErrorAndTouchesNothing) {
  // Constructed but not initialised, which is the state that each call below has to report.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  JobPhotosRepository unopened(closed, storage);
  // The folder exists up front, so a call that removed files before checking the database would be
  // noticed at the end.
  QDir().mkpath(env.path("photos/1/job/general"));
  // Catches std::logic_error alone; another exception type leaves the lambda and fails the test.
  auto expectStateError = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  };
  expectStateError([&] { unopened.photoCountsByCategory(1); });
  expectStateError([&] { unopened.photosForBucket(1, "general"); });
  expectStateError([&] { unopened.insertPhoto(1, "general", "photos/1/job/general/a.jpg"); });
  expectStateError([&] { unopened.reassignBucketToGeneral(1, "hold_1"); });
  expectStateError([&] { awaitTask(unopened.deleteBucket(1, "general")); });
  // The filepath names the folder itself, so a file removal that ran ahead of the database check
  // would aim at the folder checked below.
  expectStateError([&] { awaitTask(unopened.deletePhoto(JobPhoto{1, 1, "general", "photos/1/job/general", {}})); });
  EXPECT_TRUE(QFileInfo(env.path("photos/1/job/general")).isDir());
}

}  // namespace
