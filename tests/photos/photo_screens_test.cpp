// The general photos list, the bucket screen and the photo viewer: the
// general photos controller on a real database, the viewer's controller
// (paging, decoding window, zoom) on real image files, and the screens
// driven offscreen inside the shell.

#include "core/database/app_database.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/widgets/general_photos_controller.h"
#include "core/widgets/general_photos_screen.h"
#include "core/widgets/job_photo_bucket_screen.h"
#include "core/widgets/photo_bucket_controller.h"
#include "core/widgets/photo_routes.h"
#include "core/widgets/photo_viewer.h"
#include "photo_test_support.h"
#include "screen_fixture.h"
#include "shared/widgets/photos_grid.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tw;
using tw::test::awaitTask;
using tw::test::waitUntil;

namespace {

class PhotoScreensTest : public tw::test::TidewickTest, protected tw::test::ScreenFixture {
 protected:
  void SetUp() override {
    database.initialize();
    database.database().execute(QStringLiteral(
        "INSERT INTO jobs (name, date, mode, created_at, updated_at) VALUES ('j', '2024-05-01', 'n/a', 'c', 'c')"));
    job = database.database().lastInsertRowId();
  }

  JobPhoto addStored(const QString& category, QColor color = QColor(40, 120, 200)) {
    const QString source = tw::test::writeJpeg(env.scratchDir() + "/src.jpg", QSize(64, 48), color);
    const QString stored = *awaitTask(storage.copyFile(source, JobPhotoCategory::folderFor(job, category)));
    return repository.insertPhoto(job, category, stored);
  }

  // The two photo routes over this test's database.
  void usePhotoRoutes() {
    RouteTable table = tw::test::pagesTable({QStringLiteral("/")});
    table.add(routes::kJobPhotos,
              [this](const RouteContext& ctx) { return new GeneralPhotosScreen(ctx.arguments, database); });
    table.add(routes::kJobPhotoBucket,
              [this](const RouteContext& ctx) { return new JobPhotoBucketScreen(ctx.arguments, database, storage); });
    useRoutes(std::move(table));
  }

  static QStringList rowTexts(GeneralPhotosScreen* screen) {
    QStringList texts;
    for (BucketRow* row : screen->rows()) texts << row->titleLabel()->text() + ": " + row->countLabel()->text();
    return texts;
  }

  AppDatabase database{env.scratchDir() + QStringLiteral("/screens.db")};
  PhotoStorageService storage;
  JobPhotosRepository repository{database, storage};
  long long job = 0;
};

TEST_F(PhotoScreensTest, GeneralPhotosListsHoldsThenGeneralWithCounts) {
  addStored("hold_1");
  addStored("hold_1");
  addStored("general");
  addStored("hold_5");            // above the hold count
  addStored("coil_particulars");  // not a general photos bucket

  GeneralPhotosController controller(QVariantMap{{"jobId", job}, {"holdCount", 3}}, database);
  EXPECT_TRUE(controller.isLoading());
  awaitTask(controller.load());
  QStringList rows;
  for (const auto& row : controller.rows()) rows << row.label + "|" + row.category + "|" + row.countText;
  EXPECT_EQ(rows, QStringList({"Hold 1|hold_1|2 photos", "Hold 2|hold_2|0 photos", "Hold 3|hold_3|0 photos",
                               "General|general|1 photo"}));
  EXPECT_EQ(controller.bucketArguments(controller.rows()[1]), (QVariantMap{{"jobId", job}, {"category", "hold_2"}}));

  GeneralPhotosController none(QVariantMap{{"jobId", job}, {"holdCount", 0}}, database);
  awaitTask(none.load());
  ASSERT_EQ(none.rows().size(), 1);
  EXPECT_EQ(none.rows()[0].countText, "1 photo");

  const QVariant unusable[] = {
      QVariantMap{{"jobId", job}},
      QVariantMap{{"jobId", QString::number(job)}, {"holdCount", 3}},
      QVariantMap{{"jobId", job}, {"holdCount", "3"}},
      QVariant(),
  };
  for (const QVariant& arguments : unusable) {
    GeneralPhotosController notFound(arguments, database);
    awaitTask(notFound.load());
    EXPECT_FALSE(notFound.isFound());
    EXPECT_FALSE(notFound.isLoading());
  }
}

TEST_F(PhotoScreensTest, GeneralPhotosScreenOpensBucketsAndRefreshesWhenOneCloses) {
  addStored("general");
  usePhotoRoutes();
  auto* screen = open<GeneralPhotosScreen>(QString(routes::kJobPhotos), QVariantMap{{"jobId", job}, {"holdCount", 2}});
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 3; }));
  EXPECT_EQ(rowTexts(screen), QStringList({"Hold 1: 0 photos", "Hold 2: 0 photos", "General: 1 photo"}));
  EXPECT_TRUE(screen->rows()[0]->countLabel()->property("muted").toBool());
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), "General Photos");

  QTest::mouseClick(screen->rows()[1], Qt::LeftButton);
  tw::test::processEvents();
  ASSERT_EQ(nav().currentRoute()->name(), QString(routes::kJobPhotoBucket));
  EXPECT_EQ(nav().currentRoute()->arguments(), (QVariantMap{{"jobId", job}, {"category", "hold_2"}}));
  auto* bucket = qobject_cast<JobPhotoBucketScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(bucket);
  ASSERT_TRUE(waitUntil([&] { return !bucket->controller()->isLoading(); }));
  EXPECT_EQ(bucket->controller()->title(), "Hold 2");

  env.platform().fileDialogs->nextOpenFiles.push_back(
      {tw::test::writeJpeg(env.scratchDir() + "/pick.jpg", QSize(30, 20))});
  auto* add = bucket->findChild<QPushButton*>("primaryButton");
  ASSERT_TRUE(add && add->isEnabled());
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return bucket->controller()->photos().size() == 1; }));

  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return rowTexts(screen).value(1) == "Hold 2: 1 photo"; }));

  // F5 reads the counts again.
  addStored("hold_1");
  QTest::keyClick(screen->rows()[0], Qt::Key_F5);
  EXPECT_TRUE(waitUntil([&] { return rowTexts(screen).value(0) == "Hold 1: 1 photo"; }));
}

TEST_F(PhotoScreensTest, PagesWithoutAJobOrBucketSayNotFound) {
  usePhotoRoutes();
  open<GeneralPhotosScreen>(QString(routes::kJobPhotos), QVariantMap{{"jobId", job}});
  EXPECT_TRUE(find<QLabel>("notFoundLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("notFoundLabel")->text(), "Job not found");
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), "");

  open<JobPhotoBucketScreen>(QString(routes::kJobPhotoBucket), QVariantMap{{"jobId", job}});
  EXPECT_TRUE(find<QLabel>("notFoundLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("notFoundLabel")->text(), "Photo bucket not found");
}

TEST_F(PhotoScreensTest, DeleteAsksWithAPlainFilledButtonAndOnlyYesDeletes) {
  const JobPhoto photo = addStored("hc_vessel");
  usePhotoRoutes();
  auto* screen =
      open<JobPhotoBucketScreen>(QString(routes::kJobPhotoBucket),
                                 QVariantMap{{"jobId", job}, {"category", "hc_vessel"}, {"title", "Vessel Photos"}});
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->tiles().size() == 1; }));
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), "Vessel Photos");

  const tw::test::ExpectedConfirm asked{"Delete photo?", "This cannot be undone.", "Delete", "Cancel", "filled"};
  for (auto answer :
       {tw::test::ConfirmAnswer::Cancel, tw::test::ConfirmAnswer::Dismiss, tw::test::ConfirmAnswer::Confirm}) {
    PhotoTile* tile = screen->grid()->tiles().value(0);
    ASSERT_TRUE(tile);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), tile->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tile, &rightClick);
    tw::test::processEvents();
    ASSERT_TRUE(expectConfirm(asked, answer));
    tw::test::processEvents();
    const bool kept = answer != tw::test::ConfirmAnswer::Confirm;
    EXPECT_EQ(repository.photosForBucket(job, "hc_vessel").size(), kept ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(env.path(photo.filepath)), kept);
  }
  EXPECT_TRUE(waitUntil([&] { return find<QLabel>("emptyLabel") && find<QLabel>("emptyLabel")->isVisible(); }));
  EXPECT_EQ(find<QLabel>("emptyLabel")->text(), "No photos in this bucket yet.");
}

TEST_F(PhotoScreensTest, BucketButtonFollowsTheLimit) {
  addStored("ds_general");
  usePhotoRoutes();
  open<JobPhotoBucketScreen>(QString(routes::kJobPhotoBucket),
                             QVariantMap{{"jobId", job}, {"category", "ds_general"}, {"maxPhotos", 1}});
  auto* button = find<QPushButton>("primaryButton");
  ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
  EXPECT_EQ(button->text(), "Replace Photo");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), "ds_general");
}

// The viewer over three real files of different shapes.
class PhotoViewerTest : public PhotoScreensTest {
 protected:
  QStringList threePhotos() {
    return {addStored("general", Qt::red).filepath, addStored("general", Qt::green).filepath,
            addStored("general", Qt::blue).filepath};
  }
};

TEST_F(PhotoViewerTest, ControllerPagesDecodesNeighboursAndZoomsAboutThePointer) {
  QStringList paths = threePhotos();
  paths << QStringLiteral("photos/1/job/general/missing.jpg");
  PhotoViewerController controller(paths, {std::nullopt, QStringLiteral("Port side")}, 2);
  EXPECT_EQ(controller.title(), "3 / 4");
  EXPECT_EQ(controller.caption(), std::nullopt);
  awaitTask(controller.resolved());
  ASSERT_TRUE(waitUntil([&] { return controller.decodedPages() == QList<int>({1, 2}); }));
  ASSERT_TRUE(waitUntil([&] { return controller.pageState(3) == PhotoViewerController::PageState::Unreadable; }));
  controller.showNext();
  EXPECT_EQ(controller.title(), "4 / 4");
  controller.showNext();  // the last page stays
  EXPECT_EQ(controller.currentIndex(), 3);
  EXPECT_TRUE(controller.image(3).isNull());  // unreadable: empty page
  controller.setCurrentIndex(0);
  // Only the shown page and its neighbours are held: pages 2 and 3 are released at once.
  for (int page : controller.decodedPages()) EXPECT_LE(page, 1);
  ASSERT_TRUE(waitUntil([&] { return controller.decodedPages() == QList<int>({0, 1}); }));
  controller.showNext();
  EXPECT_EQ(controller.caption(), "Port side");

  // 64 x 48 fitted into 400 x 400: 400 x 300, centred.
  controller.setViewportSize(QSizeF(400, 400));
  EXPECT_EQ(controller.imageRect(), QRectF(0, 50, 400, 300));
  controller.zoomAt(2.0, QPointF(100, 200));  // the point under the pointer stays put
  EXPECT_DOUBLE_EQ(controller.zoom(), 2.0);
  EXPECT_EQ(controller.imageRect(), QRectF(-100, -100, 800, 600));
  controller.zoomAt(100.0, QPointF(200, 200));
  EXPECT_DOUBLE_EQ(controller.zoom(), PhotoViewerController::kMaxZoom);
  controller.panBy(QPointF(10000, 0));  // never past the photo's edge
  EXPECT_DOUBLE_EQ(controller.imageRect().left(), 0.0);
  controller.finishDrag(-300);  // zoomed: a drag pans, it does not turn the page
  EXPECT_EQ(controller.currentIndex(), 1);
  controller.resetZoom();
  EXPECT_TRUE(controller.isFitted());
  controller.finishDrag(-30);  // too short
  EXPECT_EQ(controller.currentIndex(), 1);
  controller.finishDrag(-120);
  EXPECT_EQ(controller.currentIndex(), 2);
  controller.finishDrag(120);
  EXPECT_EQ(controller.currentIndex(), 1);
}

TEST_F(PhotoViewerTest, TitleAndCaptionFollowThePageWhileASlowResolverRuns) {
  const QStringList paths = threePhotos();
  int resolvedCount = 0;
  PhotoViewerController::Resolver slow = [&resolvedCount, this](QString relative) -> QCoro::Task<QString> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
    ++resolvedCount;
    co_return env.path(relative);
  };
  useRoutes(tw::test::pagesTable({QStringLiteral("/")}));
  nav().push(QString(kPhotoViewerPageName), [&](const RouteContext&) {
    return new PhotoViewer(paths, {std::nullopt, QStringLiteral("Hatch cover"), std::nullopt}, 2, slow);
  });
  tw::test::processEvents();
  auto* viewer = qobject_cast<PhotoViewer*>(nav().currentRoute()->widget());
  ASSERT_TRUE(viewer);
  auto* title = viewer->findChild<QLabel*>("titleLabel");
  auto* captionBar = viewer->findChild<QFrame*>("captionBarFrame");
  EXPECT_EQ(title->text(), "3 / 3");
  EXPECT_FALSE(captionBar->isVisible());
  EXPECT_TRUE(viewer->findChild<QWidget*>("pageProgressCircle")->isVisible());

  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(resolvedCount, 0) << "the resolver is still at work";
  EXPECT_EQ(title->text(), "2 / 3");
  EXPECT_TRUE(captionBar->isVisible());
  EXPECT_EQ(viewer->findChild<QLabel*>("captionLabel")->text(), "Hatch cover");
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(title->text(), "1 / 3");
  EXPECT_FALSE(captionBar->isVisible());

  ASSERT_TRUE(waitUntil([&] { return viewer->controller()->pageState(0) == PhotoViewerController::PageState::Shown; }));
  EXPECT_FALSE(viewer->findChild<QWidget*>("pageProgressCircle")->isVisible());
  auto* canvas = viewer->findChild<PhotoViewerCanvas*>("photoViewerCanvas");
  const QPoint centre = canvas->rect().center();
  QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &wheel);
  EXPECT_NEAR(viewer->controller()->zoom(), 1.5625, 1e-9);
  QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_TRUE(viewer->controller()->isFitted());

  QTest::keyClick(viewer, Qt::Key_Escape);
  tw::test::processEvents();
  EXPECT_EQ(nav().routeNames(), QStringList({"/"}));
}

TEST_F(PhotoViewerTest, ATapInTheBucketOpensTheViewerOnThatPhoto) {
  threePhotos();
  usePhotoRoutes();
  auto* screen = open<JobPhotoBucketScreen>(QString(routes::kJobPhotoBucket),
                                            QVariantMap{{"jobId", job}, {"category", "general"}});
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->tiles().size() == 3; }));
  QTest::mouseClick(screen->grid()->tiles()[1], Qt::LeftButton);
  tw::test::processEvents();
  ASSERT_EQ(nav().currentRoute()->name(), QString(kPhotoViewerPageName));
  auto* viewer = qobject_cast<PhotoViewer*>(nav().currentRoute()->widget());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->controller()->title(), "2 / 3");
  QTest::mouseClick(viewer->findChild<QToolButton*>("closeButton"), Qt::LeftButton);
  tw::test::processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
}

}  // namespace

namespace {

// Saves what the three screens look like at two window sizes, when
// TIDEWICK_SCREENSHOT_DIR names a folder.
TEST_F(PhotoViewerTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TIDEWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TIDEWICK_SCREENSHOT_DIR is not set";
  for (int i = 0; i < 2; ++i) addStored("hold_1", i ? Qt::darkCyan : Qt::darkYellow);
  addStored("general");
  database.database().execute(QStringLiteral("UPDATE job_photos SET caption = 'Cargo hold 1, tank top forward'"));
  usePhotoRoutes();
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    shell->resize(size);
    auto* list = open<GeneralPhotosScreen>(QString(routes::kJobPhotos), QVariantMap{{"jobId", job}, {"holdCount", 3}});
    ASSERT_TRUE(waitUntil([&] { return list->rows().size() == 4; }));
    tw::test::processEvents();
    shell->grab().save(dir + "/general_photos" + suffix);
    QTest::mouseClick(list->rows()[0], Qt::LeftButton);
    tw::test::processEvents();
    auto* bucket = qobject_cast<JobPhotoBucketScreen*>(nav().currentRoute()->widget());
    ASSERT_TRUE(bucket);
    ASSERT_TRUE(waitUntil([&] {
      const QList<PhotoTile*> tiles = bucket->grid()->tiles();
      return tiles.size() == 2 && tiles[0]->state() == PhotoTile::State::Image &&
             tiles[1]->state() == PhotoTile::State::Image;
    }));
    shell->grab().save(dir + "/photo_bucket" + suffix);
    QTest::mouseClick(bucket->grid()->tiles()[1], Qt::LeftButton);
    tw::test::processEvents();
    auto* viewer = qobject_cast<PhotoViewer*>(nav().currentRoute()->widget());
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(
        waitUntil([&] { return viewer->controller()->pageState(1) == PhotoViewerController::PageState::Shown; }));
    tw::test::processEvents();
    shell->grab().save(dir + "/photo_viewer" + suffix);
    nav().popUntil(QStringLiteral("/"));
    tw::test::processEvents();
  }
}

}  // namespace
