// What the coil entry screens refuse, offscreen on the program's database
// with the program's cameras and photo notices: a label photo or a picked
// photo that is no readable image is refused by name where the surveyor sees
// it, and in data mode a refused or repeated "Save & Scan Next" leaves the
// keyboard in the Coil ID field.

#include "app/navigator_camera_launcher.h"
#include "coil_test_support.h"
#include "core/barcodes/live_barcode_scanner.h"
#include "core/logging/crash_logger.h"
#include "core/photos/photo_notices.h"
#include "core/widgets/overlay_camera_launcher.h"
#include "image_bytes.h"
#include "input_support.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "modules/steel_coil/v2/screens/coil_entry_screen.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_controller.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "photos/photo_test_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/notice_area.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace tw::test {
namespace {

using namespace tw::coil;

// True when no visible widget stacked above widget (at any level up to its
// window) overlaps it: the surveyor sees it.
bool drawnOnTop(const QWidget* widget) {
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    const QObjectList& siblings = w->parentWidget()->children();
    bool above = false;
    for (const QObject* sibling : siblings) {
      if (sibling == w) {
        above = true;
        continue;
      }
      const auto* other = qobject_cast<const QWidget*>(sibling);
      if (above && other && !other->isWindow() && other->isVisible() && other->geometry().intersects(w->geometry()))
        return false;
    }
  }
  return true;
}

class CoilEntryRefusalsTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  CoilEntryRefusalsTest() : CoilDatabaseTest(true) {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = ProductType::cr;
    dataJob = jobs.createJob(fields, JobMode::data, VesselDetails(0));
    barcodeJob = jobs.createJob(fields, JobMode::barcode, VesselDetails(0));
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kCoilEntryData, [this](const RouteContext& ctx) {
      auto* controller = new DataModeEntryController(ctx.arguments, jobs, coils, storage, logger,
                                                     [this](QString) -> QCoro::Task<OcrResult> {
                                                       OcrResult reading;
                                                       reading.status = CaptureStatus::partial;
                                                       reading.coilId = QStringLiteral("DM-%1").arg(shots);
                                                       co_return reading;
                                                     });
      auto* screen = new DataModeEntryScreen(ctx.arguments, controller);
      if (shotsFromDisk) {
        controller->prompts().captureLabel = [this]() -> QCoro::Task<std::optional<QString>> {
          co_return writeJpeg(env.scratchDir() + QStringLiteral("/shot_%1.jpg").arg(++shots), QSize(320, 200));
        };
      }
      return screen;
    });
    table.add(routes::kCoilEntryBarcode, [this](const RouteContext& ctx) {
      auto* controller = new CoilEntryController(ctx.arguments, coils, logger, [this](QObject* parent) {
        return new LiveBarcodeScanner(env.platform().camera, {}, parent);
      });
      return new CoilEntryScreen(ctx.arguments, controller);
    });
    useRoutes(std::move(table));
    activeWindowOf(shell.get());
  }
  ~CoilEntryRefusalsTest() override {
    shell.reset();
    processEvents();
    PhotoNotices::setPresenter({});
    PhotoStorageService::instance().setCameraScreenLauncher(nullptr);
    setDefaultCameraScreenLauncher(std::make_shared<OverlayCameraLauncher>());
  }

  template <typename S>
  S* openEntry(const QString& route, const Job& job) {
    return open<S>(route, QVariantMap{{QStringLiteral("job"), QVariant::fromValue(job)}});
  }
  QWidget* top() const { return nav().currentRoute()->widget(); }
  NoticeArea& notices() const { return shell->notices(); }
  long long coilCount(const Job& job) {
    return count(QStringLiteral("SELECT COUNT(*) AS c FROM coils WHERE job_id = ?"), {job.id});
  }
  // The program's cameras with no camera on the computer: the camera page
  // offers "Choose photos…".
  void useProgramCameras() {
    installShellPhotoPresenters();
    env.platform().camera->cameras.clear();
  }

  CoilRepository coils{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  FakeFileDialogs& files = *env.platform().fileDialogs;
  Job dataJob;
  Job barcodeJob;
  bool shotsFromDisk = false;
  int shots = 0;
};

// "Capture Label Photo", "Choose photos…" and a text file named .jpg: the
// camera page stays, and the notice names the file over it.
TEST_F(CoilEntryRefusalsTest, ALabelPhotoThatIsNoImageIsRefusedByName) {
  useProgramCameras();
  DataModeEntryScreen* screen = openEntry<DataModeEntryScreen>(routes::kCoilEntryData, dataJob);
  ASSERT_TRUE(screen);
  const QString notes = writeFile(env.scratchDir() + QStringLiteral("/Pictures/label.jpg"), textFileBytes());
  files.nextOpenFile.push_back(notes);
  clickThroughWindow(find<QWidget>("captureLabelTile"));
  QPushButton* choose = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    choose = findIn<QPushButton>(top(), "choosePhotosButton");
    return choose && choose->isVisible();
  })) << "the label camera is a page of the screen's navigator";
  clickThroughWindow(choose);
  const QString refusal = QStringLiteral("\"label.jpg\" is not a readable image and was not added");
  ASSERT_TRUE(waitUntil([&] { return notices().currentNotice() && notices().currentNotice()->text == refusal; }));
  processEvents();
  EXPECT_TRUE(notices().isVisible());
  EXPECT_TRUE(drawnOnTop(&notices())) << "nothing covers the notice";
  EXPECT_NE(top(), screen) << "the camera stays for another try";
  saveScreenShots(shell.get(), QStringLiteral("label_camera_refusing_a_file"));

  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return top() == screen && !screen->controller()->isCapturingLabel(); }));
  EXPECT_EQ(coilCount(dataJob), 0) << "no coil for a refused label";
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("coilIdLineEdit"));
}

// "Add Photo" of a coil, "Choose photos…" and a PDF typed into the dialog:
// the notice names it, and the coil keeps no photo of it.
TEST_F(CoilEntryRefusalsTest, APdfPickedAsACoilPhotoIsRefusedByName) {
  useProgramCameras();
  CoilEntryScreen* screen = openEntry<CoilEntryScreen>(routes::kCoilEntryBarcode, barcodeJob);
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  typeOnWindow(shell.get(), QStringLiteral("PH-1"));
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return screen->controller()->coilId().has_value(); }));
  const QString pdf = writePdf(env.scratchDir() + QStringLiteral("/Pictures/survey.pdf"), QSizeF(595, 842));
  files.nextOpenFiles.push_back({pdf});
  // The committed barcode keeps the scanner's room: the button is further
  // down the form.
  find<QScrollArea>("coilEntryScrollArea")->ensureWidgetVisible(find<QPushButton>("addPhotoButton"));
  processEvents();
  clickThroughWindow(find<QPushButton>("addPhotoButton"));
  QPushButton* choose = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    choose = findIn<QPushButton>(top(), "choosePhotosButton");
    return choose && choose->isVisible();
  }));
  clickThroughWindow(choose);
  const QString refusal = QStringLiteral("\"survey.pdf\" is not a readable image and was not added");
  ASSERT_TRUE(waitUntil([&] { return notices().currentNotice() && notices().currentNotice()->text == refusal; }));
  processEvents();
  EXPECT_TRUE(notices().isVisible());
  EXPECT_TRUE(drawnOnTop(&notices()));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return top() == screen; }));
  EXPECT_TRUE(screen->controller()->photos().isEmpty());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coil_photos WHERE coil_id = ?"),
                  {*screen->controller()->coilId()}),
            0);
}

// In data mode too, a press of "Save & Scan Next" refused for want of a label
// photo, or coming on the heels of a save, leaves the keyboard in the Coil ID
// field; the double click is taken as one press.
TEST_F(CoilEntryRefusalsTest, DataModePressesNeverStrandTheKeyboardOnTheButton) {
  shotsFromDisk = true;
  DataModeEntryScreen* screen = openEntry<DataModeEntryScreen>(routes::kCoilEntryData, dataJob);
  ASSERT_TRUE(screen);
  auto* coilId = find<QLineEdit>("coilIdLineEdit");
  auto* saveNext = find<QPushButton>("saveAndScanNextButton");

  clickThroughWindow(saveNext);
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text, DataModeEntryController::kNoLabelNotice);
  EXPECT_EQ(QApplication::focusWidget(), coilId);

  for (int coil = 1; coil <= 3; ++coil) {
    SCOPED_TRACE(coil);
    clickThroughWindow(find<QWidget>("captureLabelTile"));
    ASSERT_TRUE(
        waitUntil([&] { return screen->controller()->labelPhoto() && !screen->controller()->isCapturingLabel(); }));
    EXPECT_EQ(QApplication::focusWidget(), coilId) << "a scanned Coil ID lands after the capture";
    const qsizetype shownBefore = notices().shownTexts().size();
    QTest::mouseDClick(shell->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreInWindow(saveNext));
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->labelPhoto(); }));
    processEvents();
    EXPECT_FALSE(notices().shownTexts().mid(shownBefore).contains(DataModeEntryController::kNoLabelNotice))
        << "the double click is one press";
    EXPECT_EQ(QApplication::focusWidget(), coilId);
  }
  EXPECT_EQ(coilCount(dataJob), 3);
}

}  // namespace
}  // namespace tw::test
