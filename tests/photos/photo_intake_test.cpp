// Photo intake on real files: picks limited by the remaining room, PDF first
// pages rasterised with QtPdf, the PDF notice, and bounded re-encoding.

#include "core/images/image_decoding.h"
#include "core/images/reencode.h"
#include "core/photos/pdf_page_rasterizer.h"
#include "core/photos/photo_acquisition.h"
#include "core/utils/app_paths.h"
#include "image_bytes.h"
#include "photo_test_support.h"
#include "platform/platform_registry.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFileInfo>

using namespace tw;
using tw::test::awaitTask;

namespace {

// Drives the path of a picked photo end to end: a test writes real files to the scratch folder,
// queues them as the answer of a fake file dialog, awaits PhotoAcquisition, and compares the
// stored files with the picks byte for byte. The answer has to be queued before the call that
// consumes it. Notices and log lines are captured to check what the user and the log are told.
// Later tests call the rasterizer, the re-encoder and the size arithmetic directly. The platform
// registry and Qt's image allocation limit are shared state that some tests change.
class PhotoIntakeTest : public tw::test::TidewickTest {
 protected:
  QString scratch(const QString& name) const { return env.scratchDir() + QLatin1Char('/') + name; }
  // Matches by name prefix directly in the temporary root, without descending into folders. A
  // missing root also gives an empty list.
  QStringList tempFiles(const QString& prefix) const {
    return QDir(AppPaths::tempRoot()).entryList({prefix + "*"}, QDir::Files);
  }
  // Reaches the fake that the environment holds, even after a test has put another FileDialogs in
  // the registry.
  tw::test::FakeFileDialogs& dialogs() { return *env.platform().fileDialogs; }

  // Plays the owner whose lifetime the intake watches. It lives as long as the fixture, so intakes
  // given this pointer are not cut short.
  QObject screen;
};

TEST_F(PhotoIntakeTest, RemainingRoomKeepsOnlyTheFirstPicks) {
  QStringList picks;
  // Heights run from 20 to 24, so no two files have the same bytes and the comparison below also
  // proves the order.
  for (int i = 0; i < 5; ++i)
    picks << tw::test::writeJpeg(scratch(QStringLiteral("p%1.jpg").arg(i)), QSize(20, 20 + i));

  struct Case {
    std::optional<int> room;
    int stored;
  };
  // Room for 2 stores the first two of five picks, and 0 or less stores none. Room for 7 exceeds
  // the picks, so all five are stored, and nullopt means no limit.
  const Case cases[] = {{2, 2}, {0, 0}, {-1, 0}, {7, 5}, {std::nullopt, 5}};
  for (const Case& c : cases) {
    // The same five picks are queued for every round, so an answer left unused by a round without
    // room could not change a later result.
    dialogs().nextOpenFiles.push_back(picks);
    const QStringList stored =
        awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, c.room, "photos/1/job/general"));
    // Must stop the test on a mismatch, because the loop below indexes picks by the stored count.
    // The 99 in the message marks the case without a limit.
    ASSERT_EQ(stored.size(), c.stored) << c.room.value_or(99);
    for (int i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(tw::test::readFile(env.path(stored[i])), tw::test::readFile(picks[i]));  // in pick order
    }
  }

  // The first call belongs to the case with room for 2, which needs the dialog that takes several
  // files.
  const auto& call = dialogs().calls.first();
  EXPECT_EQ(call.kind, "openFiles");
  ASSERT_EQ(call.filters.size(), 1);
  // One filter covers images and PDF together. The comparison is sensitive to order as well as
  // content.
  EXPECT_EQ(call.filters[0].extensions, QStringList({"jpg", "jpeg", "png", "heic", "heif", "webp", "bmp", "pdf"}));
}

// A picked file that is no readable image (a text file or a damaged JPEG
// under a photo's name) is refused by name and nothing of it is stored; a
// HEIC picture, which the program keeps undecoded, is taken.
TEST_F(PhotoIntakeTest, FilesThatAreNoReadableImageAreRefusedByName) {
  tw::test::NoticeCapture notices;
  const QString a = tw::test::writeJpeg(scratch("a.jpg"), QSize(20, 20));
  const QString notes = tw::test::writeFile(scratch("notes.jpg"), tw::test::textFileBytes());
  const QString damaged = tw::test::writeFile(scratch("damaged.jpg"), tw::test::damagedJpegBytes());
  const QString heic = tw::test::writeFile(scratch("IMG_0001.HEIC"), tw::test::heicStartBytes());
  const QString b = tw::test::writeFile(scratch("b.png"), tw::test::encoded(tw::test::testPicture(QSize(9, 9)), "PNG"));
  // The refused files sit between accepted ones, so the result shows whether a refusal disturbs
  // the picks after it.
  dialogs().nextOpenFiles.push_back({a, notes, damaged, heic, b});
  const QStringList stored =
      awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, std::nullopt, "photos/1/job/general"));
  // Refused picks leave no empty slots: the HEIC file, fourth in the pick, comes back at index 1
  // and b.png at index 2.
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(tw::test::readFile(env.path(stored[0])), tw::test::readFile(a));
  EXPECT_EQ(tw::test::readFile(env.path(stored[1])), tw::test::readFile(heic));
  EXPECT_EQ(tw::test::readFile(env.path(stored[2])), tw::test::readFile(b));
  // Counts what is on disk, not what was returned, so a leftover of a refused file would show
  // here.
  EXPECT_EQ(QDir(env.path("photos/1/job/general")).entryList(QDir::Files).size(), 3);
  // Several refusals share one notice, with a count and the names in pick order. A single refusal
  // gets the singular wording checked further down.
  EXPECT_EQ(notices.texts,
            QStringList({"2 files are not readable images and were not added: \"notes.jpg\", \"damaged.jpg\""}));

  // Replacing with a file that is no image keeps the photo there was.
  dialogs().nextOpenFile.push_back(notes);
  EXPECT_EQ(awaitTask(PhotoAcquisition::acquireForReplace(&screen, false, false, "photos/1/job/ds_general")),
            std::nullopt);
  // Refusal happens before the destination folder is created.
  EXPECT_FALSE(QFileInfo::exists(env.path("photos/1/job/ds_general")));
  EXPECT_EQ(notices.texts.last(), "\"notes.jpg\" is not a readable image and was not added");

  // A pick of a PDF that cannot be read and a text file: one notice says both.
  const QString broken = tw::test::writeFile(scratch("broken.pdf"), "%PDF-1.4 this is not a document");
  dialogs().nextOpenFiles.push_back({broken, notes});
  EXPECT_TRUE(awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, std::nullopt, "photos/1/job/general"))
                  .isEmpty());
  // The PDF message comes first and the refused names follow in the same text, whatever mix of
  // files was picked.
  EXPECT_EQ(notices.texts.last(), "Couldn't read that PDF. \"notes.jpg\" is not a readable image and was not added");
}

// Where the bucket has room for one photo, the dialog takes one file.
TEST_F(PhotoIntakeTest, RoomForOnePhotoPicksOneFile) {
  const QString pick = tw::test::writeJpeg(scratch("vessel.jpg"), QSize(40, 30));
  // Single picks have their own queue, nextOpenFile. An answer put in nextOpenFiles would not
  // reach this dialog.
  dialogs().nextOpenFile.push_back(pick);
  const QStringList stored =
      awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, 1, "photos/1/job/ds_general"));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(tw::test::readFile(env.path(stored[0])), tw::test::readFile(pick));
  ASSERT_EQ(dialogs().calls.size(), 1);
  EXPECT_EQ(dialogs().calls[0].kind, "openFile");
}

TEST_F(PhotoIntakeTest, APngIsStoredByteForByteAndOnlyReencodingMakesAJpeg) {
  const QByteArray png = tw::test::encoded(tw::test::testPicture(QSize(300, 200)), "PNG");
  dialogs().nextOpenFiles.push_back({tw::test::writeFile(scratch("shot.png"), png)});
  const QStringList stored =
      awaitTask(PhotoAcquisition::acquireForAdd(&screen, true, true, std::nullopt, "photos/1/job/general"));
  ASSERT_EQ(stored.size(), 1);
  // The stored name ends in .jpg although the content is still PNG, so code that reads stored
  // photos must go by the bytes and not by the extension.
  EXPECT_TRUE(stored[0].endsWith(".jpg"));
  EXPECT_EQ(tw::test::readFile(env.path(stored[0])), png);

  // The longer side is 300, under the bound of 1200, so only the format changes.
  const std::optional<QByteArray> jpeg =
      awaitTask(reencodeBounded(tw::test::readFile(env.path(stored[0])), ReencodeFormat::jpeg, 1200, 80));
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(tw::test::isJpeg(*jpeg));
  EXPECT_EQ(tw::test::imageInfo(*jpeg)->size, QSize(300, 200));  // never enlarged
}

TEST_F(PhotoIntakeTest, UnreadablePdfIsSkippedWithOneNotice) {
  tw::test::NoticeCapture notices;
  tw::test::LogCapture log;
  const QString a = tw::test::writeJpeg(scratch("a.jpg"), QSize(20, 20));
  const QString broken = tw::test::writeFile(scratch("broken.pdf"), "%PDF-1.4 this is not a document");
  // Zero bytes under a mixed-case extension: the file must still count as a PDF, or it would be
  // refused by name and change the notice below.
  const QString empty = tw::test::writeFile(scratch("empty.Pdf"), QByteArray());
  const QString b = tw::test::writeJpeg(scratch("b.jpg"), QSize(30, 30));
  // The empty path in the middle is skipped without a notice of its own.
  dialogs().nextOpenFiles.push_back({a, broken, QString(), empty, b});

  const QStringList stored =
      awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, std::nullopt, "photos/1/job/general"));
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(tw::test::readFile(env.path(stored[0])), tw::test::readFile(a));
  EXPECT_EQ(tw::test::readFile(env.path(stored[1])), tw::test::readFile(b));
  // Two PDFs failed, yet the message appears once.
  EXPECT_EQ(notices.texts, QStringList({"Couldn't read that PDF"}));
  // Filters by the full path of the broken file, so log lines about other files do not count. The
  // reason after the colon is left open.
  EXPECT_TRUE(log.lines().filter(QStringLiteral("PDF rasterize failed for %1: ").arg(broken)).size() == 1)
      << log.lines().join('\n').toStdString();
}

TEST_F(PhotoIntakeTest, PdfFirstPageBecomesAJpegAndItsTemporaryFileGoes) {
  // Two pages and an upper-case extension: one stored photo shows that the second page is ignored
  // and that the extension check disregards case.
  const QString scan = tw::test::writePdf(scratch("SCAN.PDF"), QSizeF(595, 842), 2);
  dialogs().nextOpenFiles.push_back({scan});
  const QStringList stored =
      awaitTask(PhotoAcquisition::acquireForAdd(&screen, false, false, std::nullopt, "photos/1/job/ds_particulars"));
  ASSERT_EQ(stored.size(), 1);
  const QByteArray bytes = tw::test::readFile(env.path(stored[0]));
  ASSERT_TRUE(tw::test::isJpeg(bytes));
  // The longer side becomes 2000 pixels: 595 * 2000 / 842 is 1413.3, which gives 1413.
  EXPECT_EQ(tw::test::imageInfo(bytes)->size, QSize(1413, 2000));
  EXPECT_TRUE(tempFiles("pdf_page_").isEmpty());
}

TEST_F(PhotoIntakeTest, RasterizedPageSizes) {
  struct Case {
    QSizeF points;
    QSize pixels;
  };
  // The scale is the smaller of 3 and 2000 / longer side. For 666 points 2000 / 666 is 3.003, so
  // the cap just applies and gives 1998 x 900; for 1000 points the scale is 2.
  const Case cases[] = {
      {QSizeF(595, 842), QSize(1413, 2000)},                                       // A4 portrait: scale 2000 / 842
      {QSizeF(842, 595), QSize(2000, 1413)}, {QSizeF(200, 100), QSize(600, 300)},  // small pages: scale capped at 3
      {QSizeF(666, 300), QSize(1998, 900)},  {QSizeF(1000, 1000), QSize(2000, 2000)},
  };
  for (const Case& c : cases) {
    const QString pdf = tw::test::writePdf(
        scratch(QStringLiteral("page_%1x%2.pdf").arg(c.points.width()).arg(c.points.height())), c.points);
    const std::optional<QString> jpeg = awaitTask(PdfPageRasterizer::rasterizeFirstPage(pdf));
    ASSERT_TRUE(jpeg) << pdf.toStdString();
    EXPECT_TRUE(QFileInfo(*jpeg).fileName().startsWith("pdf_page_"));
    // Called directly, the rasterizer leaves its JPEG in the temporary root for the caller to read
    // and remove; acquireForAdd does that removal itself.
    EXPECT_EQ(QFileInfo(*jpeg).absolutePath(), AppPaths::tempRoot());
    const QByteArray bytes = tw::test::readFile(*jpeg);
    EXPECT_EQ(tw::test::imageInfo(bytes)->size, c.pixels) << pdf.toStdString();
    // Transparent page areas come out white; the drawn box stays black.
    const QImage image = QImage::fromData(bytes);
    // The limits of 245 and 10 leave some slack because JPEG is lossy and does not keep pure white
    // and black exact.
    EXPECT_GT(qGray(image.pixel(image.width() - 5, image.height() - 5)), 245);
    // A sixth of the way across and down lies inside the drawn box at any scale, since the point
    // is taken from the expected pixel size.
    EXPECT_LT(qGray(image.pixel(c.pixels.width() / 6, c.pixels.height() / 6)), 10);
  }
}

TEST_F(PhotoIntakeTest, RasterizerGivesNoneForPagelessOrBrokenDocuments) {
  tw::test::LogCapture log;
  const QString none = scratch("missing.pdf");
  const QString broken = tw::test::writeFile(scratch("broken.pdf"), "not a pdf at all");
  EXPECT_EQ(awaitTask(PdfPageRasterizer::rasterizeFirstPage(none)), std::nullopt);
  EXPECT_EQ(awaitTask(PdfPageRasterizer::rasterizeFirstPage(broken)), std::nullopt);
  // Exactly one line for each failure, in call order, which the two checks below rely on.
  ASSERT_EQ(log.lines().size(), 2);
  EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("PDF rasterize failed for %1: ").arg(none)));
  EXPECT_TRUE(log.lines()[1].startsWith(QStringLiteral("PDF rasterize failed for %1: ").arg(broken)));
  // A failed run must not leave a partly written page behind.
  EXPECT_TRUE(tempFiles("pdf_page_").isEmpty());
}

TEST_F(PhotoIntakeTest, ReplacementTakesOnePickOrNothing) {
  tw::test::NoticeCapture notices;
  // No answer is queued, which the fake dialog treats as the user cancelling.
  EXPECT_EQ(awaitTask(PhotoAcquisition::acquireForReplace(&screen, false, false, "photos/1/job/ds_general")),
            std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(env.path("photos")));  // cancelled: nothing stored

  dialogs().nextOpenFile.push_back(tw::test::writeFile(scratch("bad.pdf"), "junk"));
  EXPECT_EQ(awaitTask(PhotoAcquisition::acquireForReplace(&screen, false, false, "photos/1/job/ds_general")),
            std::nullopt);
  // The list holds everything since the start of the test, so this also shows that the cancelled
  // pick gave no notice.
  EXPECT_EQ(notices.texts, QStringList({"Couldn't read that PDF"}));

  const QString pick = tw::test::writeJpeg(scratch("vessel.jpg"), QSize(40, 30));
  dialogs().nextOpenFile.push_back(pick);
  const std::optional<QString> stored =
      awaitTask(PhotoAcquisition::acquireForReplace(&screen, false, false, "photos/1/job/ds_general"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(tw::test::readFile(env.path(*stored)), tw::test::readFile(pick));
  EXPECT_EQ(dialogs().calls.last().kind, "openFile");
}

// A dialog that stays open for a moment, so the screen can close meanwhile.
class SlowFileDialogs final : public FileDialogs {
 public:
  // Counts the opening before it waits. With no answer set, value(0) yields an empty string inside
  // the optional, not nullopt.
  QCoro::Task<std::optional<QString>> openFile(QString, QList<FileFilter>, FileDialogFolder) override {
    ++calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return answer.value(0);
  }
  QCoro::Task<QStringList> openFiles(QString, QList<FileFilter>, FileDialogFolder) override {
    ++calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    QStringList copy = answer;
    co_return copy;
  }
  // Returns at once as if cancelled, and is not counted in calls.
  QCoro::Task<std::optional<QString>> saveFile(QString, QString, QList<FileFilter>, FileDialogFolder) override {
    co_return std::nullopt;
  }
  QStringList answer;
  int calls = 0;
};

TEST_F(PhotoIntakeTest, AGoneScreenStopsTheIntakeQuietly) {
  auto slow = std::make_shared<SlowFileDialogs>();
  // Takes the place of the environment's fake for this test, so the queues behind dialogs() play
  // no part here.
  PlatformRegistry::instance().add<FileDialogs>(slow);
  slow->answer = {tw::test::writeJpeg(scratch("a.jpg"), QSize(20, 20))};

  // Allocated on the heap so that the test can destroy it in the middle of the intake.
  auto* closing = new QObject;
  // A QCoro task starts running at once and returns here at its first suspension, the wait in the
  // slow dialog. The delete below therefore happens while the dialog is open.
  auto task = PhotoAcquisition::acquireForAdd(closing, false, false, std::nullopt, "photos/1/job/general");
  delete closing;  // closed while the dialog was open
  // The dialog still delivers its pick after the wait; the intake has to notice that the owner is
  // gone and drop it.
  EXPECT_TRUE(awaitTask(std::move(task)).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(env.path("photos")));

  // Already gone before: the dialog does not open.
  EXPECT_TRUE(awaitTask(PhotoAcquisition::acquireForAdd(nullptr, false, false, std::nullopt, "photos/1/job/general"))
                  .isEmpty());
  EXPECT_EQ(awaitTask(PhotoAcquisition::acquireForReplace(nullptr, false, false, "photos/1/job/general")),
            std::nullopt);
  // Only the first intake reached the dialog; the two calls with a null owner returned before
  // opening it.
  EXPECT_EQ(slow->calls, 1);
}

TEST_F(PhotoIntakeTest, ReencodeBoundsTheLongerSideAppliesOrientationAndDropsMetadata) {
  struct Case {
    const char* what;
    QByteArray bytes;
    ReencodeFormat format;
    int bound;
    QSize expected;
    const char* expectedFormat;
  };
  QImage tagged = tw::test::testPicture(QSize(500, 400));
  tagged.setText("Comment", "secret note");
  const QByteArray taggedPng = tw::test::encoded(tagged, "PNG");
  // Proves that the text is readable in the source bytes. Without this, its absence from the
  // output would prove nothing.
  ASSERT_TRUE(taggedPng.contains("secret note"));
  // Sizes scale by bound / longer side: 4000 x 3000 at 1200 gives 1200 x 900. The tagged JPEG is
  // turned first, from 1600 x 800 to 800 x 1600, and then bounded to 600 x 1200. Pictures within
  // the bound keep their size.
  const Case cases[] = {
      {"landscape jpeg", tw::test::encoded(tw::test::testPicture(QSize(4000, 3000)), "JPEG"), ReencodeFormat::jpeg,
       1200, QSize(1200, 900), "jpeg"},
      {"portrait png to jpeg", tw::test::encoded(tw::test::testPicture(QSize(900, 1600)), "PNG"), ReencodeFormat::jpeg,
       1600, QSize(900, 1600), "jpeg"},
      {"bmp to png", tw::test::encoded(tw::test::testPicture(QSize(1000, 500)), "BMP"), ReencodeFormat::png, 600,
       QSize(600, 300), "png"},
      {"webp", tw::test::encoded(tw::test::testPicture(QSize(2000, 1000)), "WEBP"), ReencodeFormat::jpeg, 1280,
       QSize(1280, 640), "jpeg"},
      {"rotated by its tag",
       tw::test::withExifOrientation6(tw::test::encoded(tw::test::testPicture(QSize(1600, 800)), "JPEG")),
       ReencodeFormat::jpeg, 1200, QSize(600, 1200), "jpeg"},
      {"text chunk", taggedPng, ReencodeFormat::png, 600, QSize(500, 400), "png"},
  };
  for (const Case& c : cases) {
    const std::optional<QByteArray> out = awaitTask(reencodeBounded(c.bytes, c.format, c.bound, 75));
    ASSERT_TRUE(out) << c.what;
    const auto info = tw::test::imageInfo(*out);
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->size, c.expected) << c.what;
    EXPECT_EQ(info->format, c.expectedFormat) << c.what;
    // The turn is already in the pixels, so an orientation tag left in the output would make
    // viewers turn the picture again.
    EXPECT_FALSE(out->contains("Exif")) << c.what;
    EXPECT_FALSE(out->contains("secret note")) << c.what;
  }
}

TEST_F(PhotoIntakeTest, ReencodeGivesNoneInsteadOfFailing) {
  const QByteArray jpeg = tw::test::encoded(tw::test::testPicture(QSize(100, 100)), "JPEG");
  // The start of an HEIC file: a format Qt cannot decode here.
  const QByteArray heic =
      QByteArray::fromHex("000000186674797068656963000000006d69663168656963") + QByteArray(200, '\0');
  EXPECT_EQ(awaitTask(reencodeBounded("not an image", ReencodeFormat::jpeg, 1200)), std::nullopt);
  EXPECT_EQ(awaitTask(reencodeBounded(QByteArray(), ReencodeFormat::png, 600)), std::nullopt);
  EXPECT_EQ(awaitTask(reencodeBounded(heic, ReencodeFormat::jpeg, 1200)), std::nullopt);
  // The picture itself is valid here, so the result comes from the bound of 0 alone.
  EXPECT_EQ(awaitTask(reencodeBounded(jpeg, ReencodeFormat::jpeg, 0)), std::nullopt);
  // Empties the registry for everything that follows, so this check has to stay last in the test.
  PlatformRegistry::instance().clear();  // no compressor at all
  // The same picture with a usable bound, which leaves the absent compressor as the only cause.
  EXPECT_EQ(awaitTask(reencodeBounded(jpeg, ReencodeFormat::jpeg, 1200)), std::nullopt);
}

TEST_F(PhotoIntakeTest, ShrinkingDecodesAtReducedSize) {
  // Below the allocation a full 4000 x 3000 decode needs (46 MB), the photo
  // still comes back bounded: it is decoded at reduced size.
  const QByteArray photo = tw::test::encoded(tw::test::testPicture(QSize(4000, 3000)), "JPEG");
  ASSERT_TRUE(decodeImageToFit(photo, QSize(1200, 1200)));  // the program's limit is in place
  // The limit is global to the process. At 4 bytes a pixel the full picture needs 48,000,000
  // bytes, well over 24 MB, while a half-size decode of 2000 x 1500 needs only a quarter of that.
  QImageReader::setAllocationLimit(24);
  const std::optional<QImage> bounded = decodeImageToFit(photo, QSize(1200, 1200));
  // An invalid QSize means no bound, so this asks for the full-size decode that the lowered limit
  // forbids.
  const std::optional<QImage> full = decodeImageToFit(photo, QSize());
  // Restored before the checks, because a failing ASSERT returns at once and would leave the low
  // limit in force for later tests.
  QImageReader::setAllocationLimit(kImageAllocationLimitMb);
  ASSERT_TRUE(bounded);
  EXPECT_EQ(bounded->size(), QSize(1200, 900));
  EXPECT_FALSE(full);
}

TEST(FittedSize, NeverEnlargesAndKeepsProportions) {
  EXPECT_EQ(fittedSize(QSize(4000, 3000), QSize(1200, 1200)), QSize(1200, 900));
  EXPECT_EQ(fittedSize(QSize(3000, 4000), QSize(1200, 1200)), QSize(900, 1200));
  EXPECT_EQ(fittedSize(QSize(800, 600), QSize(1200, 1200)), QSize(800, 600));
  // 3 * 600 / 10000 is 0.18, which would round to 0; a side never drops below 1 pixel, so the size
  // stays valid.
  EXPECT_EQ(fittedSize(QSize(10000, 3), QSize(600, 600)), QSize(600, 1));
  // With an invalid bound the size comes back unchanged.
  EXPECT_EQ(fittedSize(QSize(4000, 3000), QSize()), QSize(4000, 3000));
}

}  // namespace
