// The photo bucket's behaviour on a real database file and real photo files:
// the button by limit and count, additions cut to the room left,
// replacements that never lose the old photo, deletion, titles, unusable
// arguments and a first load that fails.

#include "core/widgets/photo_bucket_controller.h"
#include "core/database/app_database.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/app_paths.h"
#include "mount_sandbox.h"
#include "photo_test_support.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using namespace tw;
using tw::test::awaitTask;

namespace {

// Each test starts with its own database file in the scratch folder and one job row. The
// repository is built on the same database and storage that the controllers get, so a test can
// compare three views of a bucket: the controller's list, the rows and the files on disk.
class PhotoBucketControllerTest : public tw::test::TidewickTest {
 protected:
  // The schema has to exist before the insert, and the id is read straight afterwards because
  // SQLite reports only the latest insert of the connection.
  void SetUp() override {
    database.initialize();
    database.database().execute(QStringLiteral(
        "INSERT INTO jobs (name, date, mode, created_at, updated_at) VALUES ('j', '2024-05-01', 'n/a', 'c', 'c')"));
    job = database.database().lastInsertRowId();
  }

  // Without a limit the key is left out of the map instead of being set to null, so an unlimited
  // bucket is one whose arguments lack maxPhotos.
  QVariantMap args(const QString& category, std::optional<int> maxPhotos = std::nullopt) const {
    QVariantMap map{{"jobId", job}, {"category", category}};
    if (maxPhotos) map.insert("maxPhotos", *maxPhotos);
    return map;
  }

  // The source file lives in the scratch folder, apart from the bucket. Giving picks different
  // colours makes their bytes differ, so a later byte comparison tells which pick was stored.
  QString pick(const QString& name, QColor color = QColor(40, 120, 200)) {
    return tw::test::writeJpeg(env.scratchDir() + "/" + name, QSize(24, 18), color);
  }

  // A photo already in the bucket: its file stored and its row recorded.
  JobPhoto addStored(const QString& category, const QString& name) {
    // The copy's result is dereferenced at once, so this helper belongs before a test fills the
    // disk or blocks inserts.
    const QString stored = *awaitTask(storage.copyFile(pick(name), JobPhotoCategory::folderFor(job, category)));
    return repository.insertPhoto(job, category, stored);
  }

  // Waits for the first load, so the returned controller already lists the bucket's photos. Rows
  // added behind its back later show up only after another load().
  std::unique_ptr<PhotoBucketController> open(const QVariant& arguments) {
    auto controller = std::make_unique<PhotoBucketController>(arguments, database, storage);
    awaitTask(controller->load());
    return controller;
  }

  QStringList folderFiles(const QString& category) const {
    // Hidden ones too: a copy that failed half-way must not linger as one.
    return QDir(storage.absolutePath(JobPhotoCategory::folderFor(job, category)))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  // Keeps the repository's order, unlike folderFiles() and names(), which sort by file name.
  QStringList rowPaths(const QString& category) {
    QStringList paths;
    for (const JobPhoto& p : repository.photosForBucket(job, category)) paths << p.filepath;
    return paths;
  }
  // Reduces stored paths to sorted file names so that they can be compared directly with what
  // folderFiles() returns.
  static QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    out.sort();
    return out;
  }
  // The trigger makes SQLite abort every insert into job_photos while reads and deletes still
  // work. It stays for the rest of the test, so photos needed as a starting point must be stored
  // first.
  void blockInserts() {
    database.database().execute(
        QStringLiteral("CREATE TRIGGER no_photo_inserts BEFORE INSERT ON job_photos "
                       "BEGIN SELECT RAISE(ABORT, 'photo inserts are blocked'); END"));
  }
  // Answers are queued before the action that opens the dialog: nextOpenFile for a single pick,
  // nextOpenFiles for a multiple one. With nothing queued, the pick counts as cancelled.
  tw::test::FakeFileDialogs& dialogs() { return *env.platform().fileDialogs; }

  // Members are built in this order, and the repository takes the database and storage above it,
  // so it must stay below them. The path is fixed here, before a test body can redirect any
  // folder.
  AppDatabase database{env.scratchDir() + QStringLiteral("/bucket.db")};
  PhotoStorageService storage;
  JobPhotosRepository repository{database, storage};
  long long job = 0;
  // Stands in for the page handed to addPhotos() and replacePhoto(). The test that closes the page
  // midway makes its own on the heap instead.
  QObject screen;
};

TEST_F(PhotoBucketControllerTest, ButtonFollowsTheLimitAndTheCount) {
  // The photos field is how many are stored before the controller opens; replace and enabled are
  // the expected state of the button.
  struct Case {
    const char* category;
    std::optional<int> limit;
    int photos;
    bool replace;
    bool enabled;
  };
  // Replacing needs a limit of one and at least one photo, so two photos under a limit of one
  // still offer it. A larger limit disables the button once reached: 3 of 3 is off, 2 of 3 is on.
  // Without a limit, four photos leave it enabled.
  const Case cases[] = {
      {"ds_general", 1, 0, false, true},
      {"hold_1", 1, 1, true, true},
      {"hold_2", 1, 2, true, true},
      {"hc_vessel", 3, 3, false, false},
      {"hc_area_4", 3, 2, false, true},
      {"general", std::nullopt, 0, false, true},
      {"hold_3", std::nullopt, 4, false, true},
  };
  // Every row uses a category of its own, because all the buckets belong to one job and shared
  // ones would add up their counts.
  for (const Case& c : cases) {
    for (int i = 0; i < c.photos; ++i) addStored(c.category, QStringLiteral("p%1.jpg").arg(i));
    auto controller = open(args(c.category, c.limit));
    const PhotoBucketController::PrimaryButton button = controller->primaryButton();
    EXPECT_EQ(button.replace, c.replace) << c.category;
    EXPECT_EQ(button.enabled, c.enabled) << c.category;
    EXPECT_EQ(button.label, c.replace ? "Replace Photo" : "Add Photo") << c.category;
    EXPECT_EQ(controller->photos().size(), c.photos) << c.category;
  }
}

// An empty bucket of one photo lets the surveyor pick one file: no pick is
// dropped unseen.
TEST_F(PhotoBucketControllerTest, AnEmptyLimitOneBucketPicksOneFile) {
  auto controller = open(args("ds_general", 1));
  const QStringList picks = {pick("a.jpg", Qt::red), pick("b.jpg", Qt::green), pick("c.jpg", Qt::blue)};
  // Only the first of the three files is queued, as the answer to a single-file dialog. The
  // recorded call kind checks that the dialog offered was that one and not the multiple one.
  dialogs().nextOpenFile.push_back(picks[0]);
  awaitTask(controller->addPhotos(&screen));
  ASSERT_FALSE(dialogs().calls.isEmpty());
  EXPECT_EQ(dialogs().calls.last().kind, "openFile");

  ASSERT_EQ(controller->photos().size(), 1);
  EXPECT_EQ(rowPaths("ds_general"), QStringList({controller->photos()[0].filepath}));
  // Equal bytes show that the stored photo is the picked file itself and not a re-encoded copy.
  EXPECT_EQ(tw::test::readFile(env.path(controller->photos()[0].filepath)), tw::test::readFile(picks[0]));
  EXPECT_EQ(folderFiles("ds_general").size(), 1);
  EXPECT_TRUE(controller->replaceMode());
  EXPECT_FALSE(controller->isBusy());

  // Without a limit every pick is recorded, after the photos already there.
  auto open2 = open(args("general"));
  const JobPhoto first = addStored("general", "x.jpg");
  // This controller was opened while the bucket was empty, so it loads again to see the stored
  // photo. The three picks then bring the list to 1 + 3 = 4.
  awaitTask(open2->load());
  dialogs().nextOpenFiles.push_back(picks);
  awaitTask(open2->addPhotos(&screen));
  ASSERT_EQ(open2->photos().size(), 4);
  EXPECT_EQ(open2->photos()[0], first);
  EXPECT_EQ(open2->photos(), repository.photosForBucket(job, "general"));
}

TEST_F(PhotoBucketControllerTest, ReplacementLeavesExactlyTheNewPhoto) {
  // Two old photos under a limit of one is an overfull bucket; replacing must clear both and not
  // just one of them.
  for (int old : {1, 2}) {
    const QString category = QStringLiteral("hold_%1").arg(old);
    QStringList oldPaths;
    for (int i = 0; i < old; ++i) oldPaths << addStored(category, QStringLiteral("old%1.jpg").arg(i)).filepath;
    auto controller = open(args(category, 1));
    ASSERT_TRUE(controller->replaceMode());

    // Yellow differs from the default colour of the old photos, so the byte check below cannot
    // pass on an old file.
    const QString replacement = pick("new.jpg", Qt::yellow);
    dialogs().nextOpenFile.push_back(replacement);
    awaitTask(controller->replacePhoto(&screen));

    ASSERT_EQ(controller->photos().size(), 1) << old;
    const QString fresh = controller->photos()[0].filepath;
    EXPECT_EQ(rowPaths(category), QStringList({fresh}));
    EXPECT_EQ(folderFiles(category), names({fresh})) << "old files are gone from the bucket folder";
    for (const QString& path : oldPaths) EXPECT_FALSE(QFileInfo::exists(env.path(path)));
    EXPECT_EQ(tw::test::readFile(env.path(fresh)), tw::test::readFile(replacement));
  }

  // A cancelled pick leaves the bucket as it was.
  auto controller = open(args("hold_1", 1));
  // The loop's first round left one photo in this bucket and used up its queued answer, so the
  // dialog now returns nothing.
  const QList<JobPhoto> before = controller->photos();
  awaitTask(controller->replacePhoto(&screen));
  EXPECT_EQ(controller->photos(), before);
  EXPECT_EQ(repository.photosForBucket(job, "hold_1"), before);
}

TEST_F(PhotoBucketControllerTest, AFailingInsertKeepsTheOldPhotoAndLeavesNoNewFile) {
  const JobPhoto old = addStored("ds_general", "old.jpg");
  auto replacing = open(args("ds_general", 1));
  auto adding = open(args("general"));
  // Both controllers have loaded and the old photo is stored by now; from here on a pick can still
  // be copied to disk, but its row cannot be made.
  blockInserts();
  env.expectUncaughtErrors();  // each failure reaches the crash log
  QSignalSpy replaceNotices(replacing.get(), &PhotoBucketController::notice);
  QSignalSpy addNotices(adding.get(), &PhotoBucketController::notice);

  dialogs().nextOpenFile.push_back(pick("new.jpg"));
  awaitTask(replacing->replacePhoto(&screen));
  ASSERT_EQ(replaceNotices.size(), 1);
  EXPECT_EQ(replaceNotices[0][0].toString(), "Couldn't save — the change could not be stored.");
  EXPECT_EQ(repository.photosForBucket(job, "ds_general"), QList<JobPhoto>({old}));
  EXPECT_EQ(replacing->photos(), QList<JobPhoto>({old}));
  EXPECT_TRUE(QFileInfo::exists(env.path(old.filepath)));
  // The new file was copied before its insert failed, so finding only the old name shows that the
  // copy was taken away again.
  EXPECT_EQ(folderFiles("ds_general"), names({old.filepath}));
  EXPECT_FALSE(replacing->isBusy());

  dialogs().nextOpenFiles.push_back({pick("a.jpg"), pick("b.jpg")});
  awaitTask(adding->addPhotos(&screen));
  ASSERT_EQ(addNotices.size(), 1);
  EXPECT_EQ(addNotices[0][0].toString(), "Couldn't save — the change could not be stored.");
  // One error comes from the replacement and one from the addition: a batch of two picks that
  // fails is reported once, not once per file.
  EXPECT_EQ(env.uncaughtErrors().size(), 2);
  EXPECT_TRUE(adding->photos().isEmpty());
  EXPECT_TRUE(folderFiles("general").isEmpty()) << "stored picks without rows are removed";
}

// The program's database cannot be written (read-only): a photo is refused
// before its file is copied, and the screen is told the database is
// read-only rather than anything about the file. In a process of its own,
// which may open the program-wide database.
TEST_F(PhotoBucketControllerTest, AddingWhileTheProgramsDatabaseIsReadOnlySaysSoFirst) {
  TW_IN_MOUNT_SANDBOX();
  AppDatabase& program = AppDatabase::instance();
  program.initialize();
  // This makes SQLite refuse writes on the program-wide connection only. The controller below
  // works on the fixture's own database, which stays writable, so the refusal has to come from
  // looking at the program's database.
  program.database().execute(QStringLiteral("PRAGMA query_only = ON"));
  const QStringList picks = {pick("a.jpg", Qt::red)};
  auto adding = open(args("general"));
  QSignalSpy notices(adding.get(), &PhotoBucketController::notice);
  dialogs().nextOpenFiles.push_back(picks);
  awaitTask(adding->addPhotos(&screen));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0][0].toString(), "Couldn't add the photo: the database is read-only.");
  EXPECT_TRUE(rowPaths("general").isEmpty());
  EXPECT_TRUE(folderFiles("general").isEmpty());
  // Not even the photos folder exists, which shows that the refusal came before any copying began.
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos"))));
}

// Photos added and replaced on a full disk: the screen is told the disk is
// full, no file of the pick is left in the bucket's folder (none empty, none
// half-written), no row is made, and a photo being replaced stays.
TEST_F(PhotoBucketControllerTest, AddingOrReplacingOnAFullDiskSaysSoAndKeepsNothingOfThePick) {
  TW_IN_MOUNT_SANDBOX();
  // Both folders must point at the small disk before the kept photo is stored, so that it lies in
  // the bucket the controllers will use.
  const tw::test::ScopedEnvironmentVariable documents("TIDEWICK_DOCUMENTS_DIR", tw::test::MountSandbox::smallDisk());
  const tw::test::ScopedEnvironmentVariable temp("TIDEWICK_TEMP_DIR", tw::test::MountSandbox::smallDisk() + "/tmp");
  AppPaths::tempRoot();  // made while there is room
  const JobPhoto kept = addStored("hold_1", "kept.jpg");
  const QStringList picks = {pick("a.jpg", Qt::red), pick("b.jpg", Qt::green)};
  const QString scan = tw::test::writePdf(env.scratchDir() + "/scan.pdf", QSizeF(595, 842));
  // Filled last: the kept photo, the picks and the PDF all have to be written while there is room.
  tw::test::MountSandbox::fill(tw::test::MountSandbox::smallDisk());

  auto adding = open(args("general"));
  QSignalSpy addNotices(adding.get(), &PhotoBucketController::notice);
  dialogs().nextOpenFiles.push_back(picks);
  awaitTask(adding->addPhotos(&screen));
  ASSERT_EQ(addNotices.size(), 1);
  EXPECT_EQ(addNotices[0][0].toString(), "Couldn't add the photo: the disk is full.");
  EXPECT_TRUE(adding->photos().isEmpty());
  EXPECT_TRUE(rowPaths("general").isEmpty());
  EXPECT_TRUE(folderFiles("general").isEmpty()) << folderFiles("general").join(' ').toStdString();
  EXPECT_FALSE(adding->isBusy());

  auto replacing = open(args("hold_1", 1));
  QSignalSpy replaceNotices(replacing.get(), &PhotoBucketController::notice);
  dialogs().nextOpenFile.push_back(picks[0]);
  awaitTask(replacing->replacePhoto(&screen));
  ASSERT_EQ(replaceNotices.size(), 1);
  EXPECT_EQ(replaceNotices[0][0].toString(), "Couldn't add the photo: the disk is full.");
  EXPECT_EQ(replacing->photos(), QList<JobPhoto>{kept});
  EXPECT_EQ(rowPaths("hold_1"), QStringList{kept.filepath});
  EXPECT_EQ(folderFiles("hold_1"), QStringList{QFileInfo(kept.filepath).fileName()});

  // A PDF's page that cannot be written for want of room is a full disk too,
  // not a PDF that could not be read; no page file is left behind.
  dialogs().nextOpenFiles.push_back({scan});
  // The spy goes on collecting from the first addition, so this notice is the second entry, at
  // index 1.
  awaitTask(adding->addPhotos(&screen));
  ASSERT_EQ(addNotices.size(), 2);
  EXPECT_EQ(addNotices[1][0].toString(), "Couldn't add the photo: the disk is full.");
  EXPECT_TRUE(folderFiles("general").isEmpty());
  EXPECT_TRUE(QDir(AppPaths::tempRoot()).entryList(QDir::Files | QDir::Hidden).filter("pdf_page_").isEmpty());
}

TEST_F(PhotoBucketControllerTest, PicksStoredBeforeTheScreenClosesAreStillRecorded) {
  // Page and controller are on the heap so that they can be destroyed while the task is still
  // running.
  auto* closing = new QObject;
  auto* controller = new PhotoBucketController(args("hc_vessel"), database, storage);
  awaitTask(controller->load());
  dialogs().nextOpenFiles.push_back({pick("a.jpg"), pick("b.jpg")});
  // The coroutine starts running on the call and the task is kept, so it can be awaited after both
  // objects are gone. Work done after it resumes must not depend on the controller or the page.
  QCoro::Task<> adding = controller->addPhotos(closing);
  delete controller;  // the screen closes while the files are being stored
  delete closing;
  awaitTask(std::move(adding));
  // Checked through the repository and the folder, as the controller no longer exists to be asked.
  EXPECT_EQ(repository.photosForBucket(job, "hc_vessel").size(), 2);
  EXPECT_EQ(folderFiles("hc_vessel").size(), 2);

  // A replacement whose screen closes meanwhile still swaps the photo.
  const JobPhoto old = addStored("ds_general", "old.jpg");
  controller = new PhotoBucketController(args("ds_general", 1), database, storage);
  awaitTask(controller->load());
  closing = new QObject;
  dialogs().nextOpenFile.push_back(pick("new.jpg"));
  QCoro::Task<> replacing = controller->replacePhoto(closing);
  delete controller;
  delete closing;
  awaitTask(std::move(replacing));
  const QList<JobPhoto> now = repository.photosForBucket(job, "ds_general");
  ASSERT_EQ(now.size(), 1);
  // A different id shows that the replacement is a new row and not the old one with its path
  // changed.
  EXPECT_NE(now[0].id, old.id);
  EXPECT_EQ(folderFiles("ds_general"), names({now[0].filepath}));
}

TEST_F(PhotoBucketControllerTest, DeletingRemovesRowFileAndListEntry) {
  const JobPhoto a = addStored("general", "a.jpg");
  const JobPhoto b = addStored("general", "b.jpg");
  auto controller = open(args("general"));
  awaitTask(controller->deletePhoto(a.id));
  EXPECT_EQ(controller->photos(), QList<JobPhoto>({b}));
  EXPECT_EQ(repository.photosForBucket(job, "general"), QList<JobPhoto>({b}));
  EXPECT_FALSE(QFileInfo::exists(env.path(a.filepath)));

  // With the first photo deleted, index 0 is the remaining one. A photo without a caption gives an
  // empty optional, not an empty string.
  const PhotoBucketController::ViewerPages pages = controller->viewerPages(0);
  EXPECT_EQ(pages.paths, QStringList({b.filepath}));
  EXPECT_EQ(pages.captions, QList<std::optional<QString>>({std::nullopt}));
}

TEST_F(PhotoBucketControllerTest, TitlesAndUnusableArguments) {
  // A given title wins over the one derived from the category. Otherwise hold_2 becomes "Hold 2"
  // and general becomes "General", while ds_general has no readable form and is shown as it is.
  const std::pair<QVariantMap, const char*> titled[] = {
      {{{"jobId", 1}, {"category", "hold_2"}}, "Hold 2"},
      {{{"jobId", 1}, {"category", "ds_general"}}, "ds_general"},
      {{{"jobId", 1}, {"category", "general"}}, "General"},
      {{{"jobId", 1}, {"category", "ds_general"}, {"title", "Vessel Picture"}, {"maxPhotos", 1}}, "Vessel Picture"},
  };
  for (const auto& [arguments, title] : titled) {
    PhotoBucketController controller(arguments, database, storage);
    EXPECT_TRUE(controller.isFound());
    EXPECT_EQ(controller.title(), title);
  }

  // In turn: no arguments, not a map, no category, the job id as text, the job id as a
  // floating-point number, and a category that is not text. Even a whole value such as 1.0 is not
  // accepted as an id.
  const QVariant unusable[] = {
      QVariant(),
      QVariant(QStringLiteral("general")),
      QVariantMap{{"jobId", job}},
      QVariantMap{{"jobId", QString::number(job)}, {"category", "general"}},
      QVariantMap{{"jobId", 1.0}, {"category", "general"}},
      QVariantMap{{"jobId", job}, {"category", 3}},
  };
  for (const QVariant& arguments : unusable) {
    PhotoBucketController controller(arguments, database, storage);
    // Loading must still finish without a usable bucket, so that the page does not stay in its
    // loading state.
    awaitTask(controller.load());
    EXPECT_FALSE(controller.isFound()) << arguments.toString().toStdString();
    EXPECT_FALSE(controller.isLoading());
    EXPECT_TRUE(controller.photos().isEmpty());
  }
}

TEST_F(PhotoBucketControllerTest, AnOptionalArgumentOfTheWrongTypeIsRecordedAndNotFound) {
  env.expectUncaughtErrors();
  // With a photo in the bucket, an empty list below means that it was not loaded, not that there
  // was nothing to load.
  addStored("general", "a.jpg");
  const QVariantMap wrong[] = {
      {{"jobId", job}, {"category", "general"}, {"maxPhotos", "1"}},
      {{"jobId", job}, {"category", "general"}, {"title", 7}},
      {{"jobId", job}, {"category", "general"}, {"highRes", "yes"}},
  };
  for (const QVariantMap& arguments : wrong) {
    PhotoBucketController controller(arguments, database, storage);
    awaitTask(controller.load());
    EXPECT_FALSE(controller.isFound());
    EXPECT_TRUE(controller.photos().isEmpty());
  }
  // One recorded error for each of the three argument maps, in the order they were tried; the size
  // is asserted first because the next line indexes the list.
  ASSERT_EQ(env.uncaughtErrors().size(), 3);
  EXPECT_TRUE(env.uncaughtErrors()[0].contains("maxPhotos"));
}

TEST_F(PhotoBucketControllerTest, AFailedFirstLoadIsRecordedAndShownUntilARetryWorks) {
  env.expectUncaughtErrors();
  // A second database that is deliberately not initialised yet, so the first load has nothing it
  // can query.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/later.db"));
  PhotoBucketController controller(args("general"), closed, storage);
  awaitTask(controller.load());
  EXPECT_FALSE(controller.isLoading());
  ASSERT_TRUE(controller.loadError());
  EXPECT_EQ(*controller.loadError(), AppDatabase::kNotInitializedMessage);
  EXPECT_EQ(env.uncaughtErrors().size(), 1);

  // The same controller recovers once its database is ready. The new file holds no photos, so an
  // empty list with no error is the successful outcome.
  closed.initialize();
  awaitTask(controller.retry());
  EXPECT_FALSE(controller.loadError());
  EXPECT_TRUE(controller.photos().isEmpty());
}

}  // namespace
