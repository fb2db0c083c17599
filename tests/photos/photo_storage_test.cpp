// The photo store on real files: generated names, unchanged bytes, folders
// made on demand, deletion, refused paths, and storing camera shots.

#include "core/storage/photo_storage_service.h"
#include "core/utils/app_paths.h"
#include "core/widgets/overlay_camera_launcher.h"
#include "photo_test_support.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace tw;
using tw::test::awaitTask;

namespace {

const QRegularExpression kStoredName(QStringLiteral("^photo_(\\d{8}T\\d{6})_(\\d{6})\\.jpg$"));

// Hands out fixed shot files instead of showing a camera screen.
class ScriptedLauncher final : public CameraScreenLauncher {
 public:
  QCoro::Task<std::optional<QString>> captureSingle(QObject*, bool highResolution) override {
    lastHighResolution = highResolution;
    std::optional<QString> copy = single;
    co_return copy;
  }
  QCoro::Task<QStringList> captureMultiple(QObject*, bool highResolution) override {
    lastHighResolution = highResolution;
    QStringList copy = multiple;
    co_return copy;
  }
  std::optional<QString> single;
  QStringList multiple;
  bool lastHighResolution = false;
};

class PhotoStorageTest : public tw::test::TidewickTest {
 protected:
  QString scratch(const QString& name) const { return env.scratchDir() + QLatin1Char('/') + name; }
  std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
  PhotoStorageService storage{launcher};
};

TEST_F(PhotoStorageTest, CopyKeepsTheBytesUnderAGeneratedJpgName) {
  // 14 March 2025, 09:30:05.123 local time.
  const QDateTime local(QDate(2025, 3, 14), QTime(9, 30, 5, 123), Qt::LocalTime);
  Clock::setCurrent(
      std::make_shared<tw::test::FakeClock>(TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()))));
  const QByteArray png = tw::test::encoded(tw::test::testPicture(QSize(64, 48)), "PNG");
  const QString source = tw::test::writeFile(scratch("scan.png"), png);
  ASSERT_FALSE(QFileInfo::exists(env.path("photos")));

  const std::optional<QString> stored = awaitTask(storage.copyFile(source, "photos/7/job/general"));
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->startsWith("photos/7/job/general/")) << stored->toStdString();
  const QString name = stored->section('/', -1);
  const auto match = kStoredName.match(name);
  ASSERT_TRUE(match.hasMatch()) << name.toStdString();
  EXPECT_EQ(match.captured(1), "20250314T093005");
  EXPECT_EQ(storage.absolutePath(*stored), env.path(*stored));
  EXPECT_EQ(tw::test::readFile(env.path(*stored)), png);  // a PNG stays a PNG under ".jpg"
  EXPECT_EQ(tw::test::readFile(source), png);             // and the source stays
  for (const char* folder : {"photos", "photos/7", "photos/7/job", "photos/7/job/general"}) {
    EXPECT_TRUE(QFileInfo(env.path(folder)).isDir()) << folder;
  }
}

TEST_F(PhotoStorageTest, MissingSourceGivesNoneAndCreatesNothing) {
  EXPECT_EQ(awaitTask(storage.copyFile(scratch("gone.jpg"), "photos/7/job/general")), std::nullopt);
  EXPECT_EQ(awaitTask(storage.copyFile(env.scratchDir(), "photos/7/job/general")), std::nullopt);  // a folder
  EXPECT_FALSE(QFileInfo::exists(env.path("photos")));
}

TEST_F(PhotoStorageTest, RandomPartStaysWithinSixDigitsAndCopiesNeverShareAFile) {
  for (int i = 0; i < 3000; ++i) {
    const auto match = kStoredName.match(PhotoStorageService::generateFilename());
    ASSERT_TRUE(match.hasMatch());
    const int random = match.captured(2).toInt();
    ASSERT_GE(random, 100000);
    ASSERT_LE(random, 999999);
  }
  const QString source = tw::test::writeJpeg(scratch("a.jpg"), QSize(32, 32));
  QSet<QString> names;
  for (int i = 0; i < 20; ++i) names.insert(*awaitTask(storage.copyFile(source, "photos/1/job/general")));
  EXPECT_EQ(names.size(), 20);
  EXPECT_EQ(QDir(env.path("photos/1/job/general")).entryList(QDir::Files).size(), 20);
}

TEST_F(PhotoStorageTest, DeletingFilesAndFoldersIsQuietWhenNothingIsThere) {
  const QString source = tw::test::writeJpeg(scratch("a.jpg"), QSize(32, 32));
  const QString bucket = *awaitTask(storage.copyFile(source, "photos/7/job/hold_1"));
  const QString coil = *awaitTask(storage.copyFile(source, "photos/7/coils/3"));
  const QString finding = *awaitTask(storage.copyFile(source, "photos/7/hcf_9"));
  const QString otherJob = *awaitTask(storage.copyFile(source, "photos/8/job/general"));

  awaitTask(storage.deleteFile(bucket));
  EXPECT_FALSE(QFileInfo::exists(env.path(bucket)));
  awaitTask(storage.deleteFile(bucket));          // gone already: nothing happens
  awaitTask(storage.deleteFile("photos/7/job"));  // a folder is not a file
  EXPECT_TRUE(QFileInfo(env.path("photos/7/job")).isDir());

  awaitTask(storage.deleteDirectory("photos/7"));
  EXPECT_FALSE(QFileInfo::exists(env.path("photos/7")));
  EXPECT_FALSE(QFileInfo::exists(env.path(coil)));
  EXPECT_FALSE(QFileInfo::exists(env.path(finding)));
  EXPECT_TRUE(QFileInfo::exists(env.path(otherJob)));
  awaitTask(storage.deleteDirectory("photos/7"));  // called again: nothing happens
}

TEST_F(PhotoStorageTest, DeletingAFolderRemovesLinksButNotWhatTheyPointTo) {
  const QString outside = tw::test::writeJpeg(scratch("keep/precious.jpg"), QSize(16, 16));
  QDir().mkpath(env.path("photos/7/job"));
  ASSERT_TRUE(QFile::link(env.scratchDir() + "/keep", env.path("photos/7/job/general")));
  awaitTask(storage.deleteDirectory("photos/7"));
  EXPECT_FALSE(QFileInfo::exists(env.path("photos/7")));
  EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(PhotoStorageTest, PathsThatLeaveTheDocumentsFolderAreRefused) {
  const QString source = tw::test::writeJpeg(scratch("a.jpg"), QSize(16, 16));
  const QString victim = tw::test::writeJpeg(scratch("victim.jpg"), QSize(16, 16));
  const QString relativeToVictim = "../scratch/victim.jpg";
  for (const QString& bad : {QString(), QStringLiteral("/tmp"), QStringLiteral(".."), QStringLiteral("photos/../.."),
                             QStringLiteral("photos//7"), QStringLiteral("./photos"), relativeToVictim}) {
    EXPECT_THROW(awaitTask(storage.deleteDirectory(bad)), std::invalid_argument) << bad.toStdString();
    EXPECT_THROW(awaitTask(storage.deleteFile(bad)), std::invalid_argument) << bad.toStdString();
    EXPECT_THROW(awaitTask(storage.copyFile(source, bad)), std::invalid_argument) << bad.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(victim));
  EXPECT_TRUE(QFileInfo(env.documentsDir()).isDir());
}

TEST_F(PhotoStorageTest, SingleShotIsStoredAndItsTemporaryFileRemoved) {
  launcher->single = tw::test::writeJpeg(AppPaths::tempRoot() + "/capture_1.jpg", QSize(32, 32));
  const QByteArray shot = tw::test::readFile(*launcher->single);
  QObject screen;
  const std::optional<QString> stored =
      awaitTask(storage.captureAndSave(&screen, "photos/3/job/ds_general", /*highResolution=*/true));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(launcher->lastHighResolution);
  EXPECT_EQ(tw::test::readFile(env.path(*stored)), shot);
  EXPECT_FALSE(QFileInfo::exists(*launcher->single));

  launcher->single.reset();  // left without a shot
  EXPECT_EQ(awaitTask(storage.captureAndSave(&screen, "photos/3/job/ds_general")), std::nullopt);
  EXPECT_FALSE(launcher->lastHighResolution);
}

TEST_F(PhotoStorageTest, AStoreWithoutItsOwnLauncherUsesTheOneInstalledAtStartUp) {
  PhotoStorageService plain;
  QObject screen;
  // Until start-up installs one, a capture is a programming error, not a
  // cancelled shot.
  setDefaultCameraScreenLauncher(nullptr);
  EXPECT_THROW(awaitTask(plain.captureAndSave(&screen, "photos/3/job/ds_general")), std::logic_error);
  EXPECT_THROW(awaitTask(plain.captureMultipleAndSave(&screen, "photos/3/job/ds_general")), std::logic_error);

  // The launcher installed later is asked at the capture, not at construction.
  setDefaultCameraScreenLauncher(launcher);
  launcher->single = tw::test::writeJpeg(AppPaths::tempRoot() + "/capture_2.jpg", QSize(32, 32));
  const std::optional<QString> stored = awaitTask(plain.captureAndSave(&screen, "photos/3/job/ds_general"));
  setDefaultCameraScreenLauncher(std::make_shared<OverlayCameraLauncher>());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(QFileInfo(env.path(*stored)).isFile());
}

TEST_F(PhotoStorageTest, MultiShotKeepsShotOrderAndSkipsAVanishedShot) {
  const QString temp = AppPaths::tempRoot();
  launcher->multiple = {tw::test::writeJpeg(temp + "/capture_1.jpg", QSize(10, 10), Qt::red),
                        temp + "/capture_2.jpg",  // no longer there
                        tw::test::writeJpeg(temp + "/capture_3.jpg", QSize(30, 30), Qt::green)};
  const QByteArray first = tw::test::readFile(launcher->multiple[0]);
  const QByteArray third = tw::test::readFile(launcher->multiple[2]);
  QObject screen;
  const QStringList stored = awaitTask(storage.captureMultipleAndSave(&screen, "photos/3/job/hc_vessel"));
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(tw::test::readFile(env.path(stored[0])), first);
  EXPECT_EQ(tw::test::readFile(env.path(stored[1])), third);
  for (const QString& shot : launcher->multiple) EXPECT_FALSE(QFileInfo::exists(shot)) << shot.toStdString();

  launcher->multiple.clear();
  EXPECT_TRUE(awaitTask(storage.captureMultipleAndSave(&screen, "photos/3/job/hc_vessel")).isEmpty());
}

}  // namespace
