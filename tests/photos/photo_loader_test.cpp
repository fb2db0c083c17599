// The report photo loader on real stored files: bounded JPEGs in request
// order, none for what cannot be loaded, and never more than four loads at
// once; the same batch written to files of a spool folder that lives as long
// as its files are held.

#include "core/export/photos/photo_loader.h"
#include "core/export/photos/report_photo_spool.h"
#include "core/export/report_text.h"
#include "core/images/qt_image_compressor.h"
#include "core/utils/app_paths.h"
#include "photo_test_support.h"
#include "platform/platform_registry.h"
#include "report_image_files.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <sys/time.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tw;
using tw::test::awaitTask;

namespace {

// The real compressor behind a gate: each call waits until `gate` calls have
// started (or a generous time-out passes), so calls that can overlap do,
// however busy the machine; it records the most calls that ran at once and
// the order they finished in. With `firstWaitsForAnother`, the first call
// also waits until a later one has finished, so results come back out of
// request order.
class GatedCompressor final : public ImageCompressor {
 public:
  QCoro::Task<std::optional<QByteArray>> compress(QByteArray bytes, int maxWidth, int maxHeight, int quality,
                                                  CompressFormat format) override {
    const int call = calls++;
    peak = std::max(peak, ++running);
    while (calls < gate && std::chrono::steady_clock::now() < until) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
    if (calls < gate) gateTimedOut = true;
    while (call == first && firstWaitsForAnother && finishOrder.isEmpty() && std::chrono::steady_clock::now() < until) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
    std::optional<QByteArray> out = co_await real.compress(std::move(bytes), maxWidth, maxHeight, quality, format);
    --running;
    finishOrder << call;
    co_return out;
  }
  // A new batch: calls count from here, and the gate gives up (well within
  // the test's own time limit) 15 seconds from now.
  void reset(int gateAt) {
    first = calls;
    gate = calls + gateAt;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    peak = 0;
    gateTimedOut = false;
    finishOrder.clear();
  }
  QtImageCompressor real;
  int first = 0;
  int gate = 4;
  std::chrono::steady_clock::time_point until;
  bool firstWaitsForAnother = false;
  int calls = 0;
  int running = 0;
  int peak = 0;
  bool gateTimedOut = false;
  QList<int> finishOrder;
};

class PhotoLoaderTest : public tw::test::TidewickTest {
 protected:
  // A stored photo whose width tells it apart.
  QString storePhoto(const QString& name, QSize size, const char* format = "JPEG") {
    const QString relative = "photos/1/job/general/" + name;
    tw::test::writeFile(env.path(relative), tw::test::encoded(tw::test::testPicture(size), format));
    return relative;
  }
  static int widthOf(const std::optional<QByteArray>& bytes) {
    return bytes ? tw::test::imageInfo(*bytes)->size.width() : -1;
  }
};

TEST_F(PhotoLoaderTest, MissingAndUndecodablePhotosGiveNoneInTheirSlots) {
  const QString png = storePhoto("photo_a.jpg", QSize(2400, 1800), "PNG");  // a PNG under a ".jpg" name
  const QString small = storePhoto("photo_b.jpg", QSize(640, 480));
  tw::test::writeFile(env.path("photos/1/job/general/photo_c.jpg"),
                      QByteArray::fromHex("0000001866747970686569630000"));

  const auto results = awaitTask(PhotoLoader::instance().loadResizedBatch(
      {png, "photos/1/job/general/missing.jpg", small, "photos/1/job/general/photo_c.jpg"}));
  ASSERT_EQ(results.size(), 4);
  ASSERT_TRUE(results[0]);
  EXPECT_TRUE(tw::test::isJpeg(*results[0]));
  EXPECT_EQ(tw::test::imageInfo(*results[0])->size, QSize(1200, 900));
  EXPECT_EQ(results[1], std::nullopt);
  EXPECT_EQ(tw::test::imageInfo(*results[2])->size, QSize(640, 480));  // never enlarged
  EXPECT_EQ(results[3], std::nullopt);

  EXPECT_EQ(awaitTask(PhotoLoader::instance().loadResized("photos/1/job/general")), std::nullopt);  // a folder
  EXPECT_EQ(awaitTask(PhotoLoader::instance().resizeJpegBytes("plain text")), std::nullopt);
}

TEST_F(PhotoLoaderTest, TenPhotosKeepRequestOrderWithFourInFlight) {
  auto gated = std::make_shared<GatedCompressor>();
  gated->firstWaitsForAnother = true;
  PlatformRegistry::instance().add<ImageCompressor>(gated);
  QStringList paths;
  for (int i = 0; i < 10; ++i) paths << storePhoto(QStringLiteral("photo_%1.jpg").arg(i), QSize(100 + i, 80));

  gated->reset(4);
  const auto results = awaitTask(PhotoLoader::instance().loadResizedBatch(paths));
  ASSERT_EQ(results.size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(widthOf(results[i]), 100 + i) << i;
  EXPECT_EQ(gated->calls, 10);
  EXPECT_FALSE(gated->gateTimedOut) << "four loads never ran at once";
  EXPECT_LE(gated->peak, 4);
  ASSERT_FALSE(gated->finishOrder.isEmpty());
  EXPECT_NE(gated->finishOrder.first(), 0) << "a later load finished first";

  gated->firstWaitsForAnother = false;
  gated->reset(1);
  const auto one = awaitTask(PhotoLoader::instance().loadResizedBatch({paths[3]}));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(widthOf(one[0]), 103);
  EXPECT_EQ(gated->peak, 1);

  EXPECT_TRUE(awaitTask(PhotoLoader::instance().loadResizedBatch({})).isEmpty());
  EXPECT_EQ(gated->calls, 11);
}

TEST_F(PhotoLoaderTest, AFailingCompressorLeavesOnlyItsSlotEmpty) {
  class Flaky final : public ImageCompressor {
   public:
    QCoro::Task<std::optional<QByteArray>> compress(QByteArray bytes, int w, int h, int q, CompressFormat f) override {
      if (++calls == 2) throw std::runtime_error("compressor crashed");
      co_return co_await real.compress(std::move(bytes), w, h, q, f);
    }
    QtImageCompressor real;
    int calls = 0;
  };
  PlatformRegistry::instance().add<ImageCompressor>(std::make_shared<Flaky>());
  const QStringList paths{storePhoto("photo_0.jpg", QSize(50, 40)), storePhoto("photo_1.jpg", QSize(60, 40)),
                          storePhoto("photo_2.jpg", QSize(70, 40))};
  const auto results = awaitTask(PhotoLoader::instance().loadResizedBatch(paths));
  ASSERT_EQ(results.size(), 3);
  EXPECT_EQ(std::count(results.begin(), results.end(), std::nullopt), 1);
}

TEST_F(PhotoLoaderTest, StoredPathsOutsideTheDocumentsFolderAreNotRead) {
  const QString inside = storePhoto("photo_in.jpg", QSize(40, 30));
  const QString outsideFile = env.scratchDir() + "/outside.jpg";
  tw::test::writeFile(outsideFile, tw::test::encoded(tw::test::testPicture(QSize(50, 30)), "JPEG"));
  ASSERT_TRUE(QFile::link(outsideFile, env.path("photos/1/job/general/link.jpg")));
  ASSERT_TRUE(QFile::link(env.path(inside), env.path("photos/1/job/general/inner_link.jpg")));

  const QString escaping = QDir(env.documentsDir()).relativeFilePath(outsideFile);
  const auto results = awaitTask(PhotoLoader::instance().loadResizedBatch(
      {escaping, outsideFile, "photos/1/job/general/link.jpg", "photos/1/job/../job/general/photo_in.jpg",
       "photos/1/job/general/inner_link.jpg", inside}));
  ASSERT_EQ(results.size(), 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], std::nullopt) << i;
  EXPECT_EQ(widthOf(results[4]), 40);  // a link that stays inside is followed
  EXPECT_EQ(widthOf(results[5]), 40);
}

// The batch in files holds the very bytes of the batch in memory, slot for
// slot, with the header's pixel size, four loads in flight; its folder goes
// when the last handle to its files goes.
TEST_F(PhotoLoaderTest, FilesOfABatchHoldTheBytesOfTheBatchInMemory) {
  const QStringList paths{storePhoto("photo_a.jpg", QSize(2400, 1800), "PNG"),
                          "photos/1/job/general/missing.jpg",
                          storePhoto("photo_b.jpg", QSize(640, 480)),
                          storePhoto("photo_c.jpg", QSize(300, 500)),
                          storePhoto("photo_d.jpg", QSize(1800, 2400)),
                          storePhoto("photo_e.jpg", QSize(90, 60)),
                          storePhoto("photo_f.jpg", QSize(120, 60))};
  const auto inMemory = awaitTask(PhotoLoader::instance().loadResizedBatch(paths));

  auto gated = std::make_shared<GatedCompressor>();
  gated->reset(4);
  PlatformRegistry::instance().add<ImageCompressor>(gated);
  auto inFiles = awaitTask(PhotoLoader::instance().loadResizedBatchToFiles(paths));
  ASSERT_EQ(inFiles.size(), inMemory.size());
  EXPECT_FALSE(gated->gateTimedOut) << "four loads never ran at once";
  EXPECT_LE(gated->peak, 4);
  QString folder;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(inFiles[i].has_value(), inMemory[i].has_value()) << i;
    if (!inFiles[i]) continue;
    const QByteArray bytes = tw::test::readImageFile(inFiles[i]->file);
    EXPECT_TRUE(bytes == *inMemory[i]) << i;
    EXPECT_EQ(inFiles[i]->bytes, bytes.size()) << i;
    EXPECT_EQ(inFiles[i]->pixelSize, jpegDimensions(bytes)) << i;
    folder = QFileInfo(inFiles[i]->file.path).absolutePath();
  }
  EXPECT_EQ(inFiles[0]->pixelSize, QSize(1200, 900));
  EXPECT_TRUE(folder.startsWith(AppPaths::tempRoot() + "/" + ReportPhotoSpool::kFolderPrefix));

  // One handle keeps the folder; dropping the last removes it.
  std::optional<ReportImageFile> kept = inFiles[2]->file;
  inFiles.clear();
  EXPECT_TRUE(QFileInfo::exists(kept->path));
  kept.reset();
  EXPECT_FALSE(QFileInfo::exists(folder));

  EXPECT_TRUE(awaitTask(PhotoLoader::instance().loadResizedBatchToFiles({})).isEmpty());
}

// A spool folder a crashed export left a day ago is cleared by the next one;
// a recent one, perhaps another program's export under way, stays. Without a
// temporary root to write to the batch fails instead of dropping photos.
TEST_F(PhotoLoaderTest, SpoolsLeftBehindAreClearedAndAnUnwritableSpoolFailsTheBatch) {
  const QString root = AppPaths::tempRoot();
  const QString stale = root + "/" + ReportPhotoSpool::kFolderPrefix + "old";
  const QString recent = root + "/" + ReportPhotoSpool::kFolderPrefix + "new";
  for (const QString& folder : {stale, recent}) tw::test::writeFile(folder + "/photo_0.jpg", "jpeg");
  const timeval dayAndHourAgo{QDateTime::currentSecsSinceEpoch() - 25 * 3600, 0};
  const timeval times[2] = {dayAndHourAgo, dayAndHourAgo};
  ASSERT_EQ(::utimes(QFile::encodeName(stale).constData(), times), 0);

  const QString photo = storePhoto("photo_a.jpg", QSize(64, 48));
  auto loaded = awaitTask(PhotoLoader::instance().loadResizedBatchToFiles({photo}));
  ASSERT_TRUE(loaded[0]);
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(QFileInfo::exists(recent + "/photo_0.jpg"));
  loaded.clear();

  tw::test::writeFile(env.scratchDir() + "/not_a_folder", "file");
  qputenv("TIDEWICK_TEMP_DIR", QFile::encodeName(env.scratchDir() + "/not_a_folder/tmp"));
  EXPECT_THROW(awaitTask(PhotoLoader::instance().loadResizedBatchToFiles({photo})), std::runtime_error);
}

}  // namespace
