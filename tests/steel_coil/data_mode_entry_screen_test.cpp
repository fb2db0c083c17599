// The data-mode coil entry screen offscreen: the reading's overlay takes all
// input, the failure banner closes with "OK", the edit-mode label buttons,
// and pictures of a filled form after a reading and of the failure banner.

#include "modules/steel_coil/v2/screens/data_mode_entry_screen.h"
#include "core/database/app_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "photos/photo_test_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

using namespace tw::coil;
using Field = DataModeEntryController::Field;

// The screen and its controller are real here, over a real database file; just the two outside
// steps are replaced, taking the label photo and reading it. A test steers the flow through two
// members: reading is what the fake reader answers, and release decides whether it may answer yet.
class DataModeEntryScreenTest : public TidewickTest, protected ScreenFixture {
 protected:
  DataModeEntryScreenTest() {
    // The coil module is registered before the database is initialised, and the job is created
    // last, since the repositories work on that database.
    database->registerModule(std::make_shared<CoilDatabaseModule>());
    database->initialize();
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = ProductType::cr;
    job = jobs.createJob(fields, JobMode::data, VesselDetails(0));
    RouteTable table = pagesTable({QStringLiteral("/")});
    // This builder runs when the route is opened, not in the constructor, so every screen gets a
    // new controller over the fixture's shared repositories.
    table.add(routes::kCoilEntryData, [this](const RouteContext& ctx) {
      auto* controller = new DataModeEntryController(ctx.arguments, jobs, coils, storage, logger,
                                                     [this](QString) -> QCoro::Task<OcrResult> {
                                                       // The fake reader ignores the photo's path and polls
                                                       // in 10 ms steps, which keeps the event loop running
                                                       // while a test looks at the overlay.
                                                       while (!release)
                                                         co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                                       // The answer is taken from the member after the
                                                       // wait, so a test can change it between two captures
                                                       // on the same screen.
                                                       co_return reading;
                                                     });
      auto* screen = new DataModeEntryScreen(ctx.arguments, controller);
      controller->prompts().captureLabel = [this]() -> QCoro::Task<std::optional<QString>> {
        // The counter rises before it is used, so the first photo is shot_1.jpg, and a recapture
        // gets a path of its own instead of overwriting the photo before it.
        const QString path = env.scratchDir() + QStringLiteral("/shot_%1.jpg").arg(++shots);
        writeJpeg(path, QSize(1280, 720), QColor(200, 120, 40));
        co_return path;
      };
      return screen;
    });
    useRoutes(std::move(table));
  }

  // Without an id the form starts a new coil; with one it edits that coil. The key is left out of
  // the arguments when there is no id, not passed as an empty value.
  DataModeEntryScreen* openEntry(std::optional<long long> coilId = std::nullopt) {
    QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(job)}};
    if (coilId) arguments.insert(QStringLiteral("coilId"), *coilId);
    return open<DataModeEntryScreen>(routes::kCoilEntryData, arguments);
  }

  // Pictures go to the directory named by TW_SCREENSHOT_DIR, or to the test's scratch directory
  // when that is unset or empty. A picture that cannot be written fails the test but does not stop
  // it.
  void save(const QString& name) {
    const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
    const QString path = (dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir)) + QLatin1Char('/') + name;
    EXPECT_TRUE(shell->window()->grab().save(path));
  }

  // A successful reading that the tests use as it is or spoil in one place. The net mass lies
  // below the gross mass, so the pair is plausible as it stands.
  static OcrResult fullReading() {
    OcrResult r;
    r.status = CaptureStatus::success;
    r.coilId = QStringLiteral("CL-4471");
    r.netMassKg = 950.0;
    r.grossMassKg = 1012.5;
    r.productType = QStringLiteral("Cold rolled");
    r.manufacturer = QStringLiteral("Posco");
    r.specification = QStringLiteral("S235JR");
    r.sizeMm = QStringLiteral("2.0 x 1250");
    r.coatingCode = QStringLiteral("AZ150");
    r.heatNumber = QStringLiteral("H-88");
    return r;
  }

  // The order of these members matters: the repositories below are built from the database and
  // from each other, and C++ builds members from top to bottom and destroys them in reverse.
  std::unique_ptr<AppDatabase> database = std::make_unique<AppDatabase>(env.scratchDir() + QStringLiteral("/coil.db"));
  int uuids = 0;
  // Ids are predictable, uuid-1, uuid-2 and so on, and the second callback gives the same number
  // at every call.
  JobIdentity identity{[this] { return QStringLiteral("uuid-%1").arg(++uuids); },
                       [] { return std::optional<long long>(42); }};
  VesselDetailsRepository particulars{*database};
  PhotoStorageService storage;
  ReportGenerationsRepository reports{*database, storage};
  JobRepository jobs{*database, identity, particulars, storage, reports};
  CoilRepository coils{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  Job job;
  OcrResult reading = fullReading();
  // While this is false a reading hangs and the overlay stays up. Once it is true, later readings
  // in the same test no longer wait.
  bool release = false;
  int shots = 0;
};

TEST_F(DataModeEntryScreenTest, TheOverlayTakesAllInputWhileTheLabelIsRead) {
  DataModeEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), QStringLiteral("MV Nordic Star · New Coil"));
  EXPECT_FALSE(find<QPushButton>("addPhotoButton")->isEnabled());
  EXPECT_EQ(find<QLabel>("photosPlaceholderLabel")->text(), QStringLiteral("Capture the label first to enable photos"));
  // The click runs the faked capture and then the reader, which hangs because release is still
  // false, so the checks below cannot race with the end of the reading.
  QTest::mouseClick(find<QWidget>("captureLabelTile"), Qt::LeftButton);
  auto* overlay = find<QWidget>("extractingOverlayWidget");
  ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
  EXPECT_EQ(find<QLabel>("extractingLabel")->text(), QStringLiteral("Extracting…"));
  // Whatever lies under the layer, a click lands on the layer.
  QLineEdit* coilId = find<QLineEdit>("coilIdLineEdit");
  // The two points are the middle of a field and the middle of the screen. childAt gives the
  // innermost visible child at a point, so a label inside the overlay counts as a hit on it too.
  for (const QPoint at : {coilId->mapTo(screen, coilId->rect().center()), screen->rect().center()}) {
    QWidget* hit = screen->childAt(at);
    EXPECT_TRUE(hit && (hit == overlay || overlay->isAncestorOf(hit)));
  }
  // Keys are swallowed too: Escape does not leave, typing reaches no field.
  ASSERT_EQ(QApplication::focusWidget(), overlay);
  // Keys go to the widget that holds the focus because QTest delivers them straight to the widget
  // it is given; sent to the field itself, they would bypass the overlay and prove nothing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
  // A route change still waiting in the event queue would take place here, before the route is
  // compared.
  processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
  EXPECT_EQ(coilId->text(), QString());
  release = true;
  ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }));
  EXPECT_EQ(find<QLineEdit>("coilIdLineEdit")->text(), QStringLiteral("CL-4471"));
  // The mass 950.0 is written without a decimal part.
  EXPECT_EQ(find<QLineEdit>("netMassLineEdit")->text(), QStringLiteral("950"));
  // With the label taken the coil has its number, so the title moves from "New Coil" to "Coil 1"
  // and photos can be added.
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), QStringLiteral("MV Nordic Star · Coil 1"));
  EXPECT_TRUE(find<QPushButton>("addPhotoButton")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("recaptureLabelButton")->isVisible());
}

TEST_F(DataModeEntryScreenTest, TheFailureBannerClosesWithOk) {
  // No message is given for the surveyor, so the banner falls back on the general text checked
  // below.
  reading = OcrResult::failure(std::nullopt, QStringLiteral("HTTP 500"));
  release = true;
  openEntry();
  QTest::mouseClick(find<QWidget>("captureLabelTile"), Qt::LeftButton);
  auto* bannerText = find<QLabel>("ocrBannerLabel");
  ASSERT_TRUE(waitUntil([&] { return bannerText->isVisible(); }));
  EXPECT_EQ(bannerText->text(), QStringLiteral("OCR failed. Try rescanning or enter manually. Fields left empty — "
                                               "enter manually or save and rescan later."));
  QTest::mouseClick(find<QPushButton>("ocrBannerOkButton"), Qt::LeftButton);
  // There is no wait before this check: the banner has to be gone by the time the click returns.
  EXPECT_FALSE(bannerText->isVisible());
}

TEST_F(DataModeEntryScreenTest, EditModeLabelButtonsAndMassMessages) {
  const Coil coil = coils.createCoil(job.id, QStringLiteral("E-1"), ProductType::cr);
  // The coil gets its label photo both as a file and as a record before the form opens. In that
  // state the reading can be run again, so the button is enabled and has no tooltip to explain
  // otherwise.
  writeJpeg(env.path(QStringLiteral("photos/1/coils/1/label.jpg")), QSize(320, 200));
  coils.addPhoto(coil.id, QStringLiteral("photos/1/coils/1/label.jpg"), CoilPhotoType::label);
  openEntry(coil.id);
  EXPECT_EQ(find<QLabel>("titleLabel")->text(), QStringLiteral("Edit Coil 1"));
  EXPECT_TRUE(find<QPushButton>("rerunOcrButton")->isVisible());
  EXPECT_TRUE(find<QPushButton>("rerunOcrButton")->isEnabled());
  EXPECT_EQ(find<QPushButton>("rerunOcrButton")->toolTip(), QString());
  EXPECT_TRUE(find<QPushButton>("recaptureButton")->isVisible());
  // A new coil and an edited one use different buttons for taking the label again:
  // recaptureLabelButton for the new one, recaptureButton for this one.
  EXPECT_FALSE(find<QPushButton>("recaptureLabelButton")->isVisible());
  EXPECT_TRUE(find<QPushButton>("saveButton")->isVisible());
  auto* net = find<QLineEdit>("netMassLineEdit");
  // A comma is not taken as a decimal sign, so "12,5" is no number, and the message appears while
  // typing, before any save.
  QTest::keyClicks(net, QStringLiteral("12,5"));
  EXPECT_EQ(find<QLabel>("netMassErrorLabel")->text(), QStringLiteral("Enter a number"));
  QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  // The save is refused while the mass is invalid, so the form is still the current route after
  // the events have run.
  EXPECT_EQ(nav().currentRoute()->name(), routes::kCoilEntryData);
}

TEST_F(DataModeEntryScreenTest, AnImpossibleMassFromTheLabelSaysCheckThisValueAtOnce) {
  reading = fullReading();
  // This value is huge but still finite, as a double reaches about 1.8e308, so it passes as a
  // number and has to be caught by the check of its size or by its flag.
  reading.netMassKg = 1e308;
  reading.flaggedFields = {QStringLiteral("netMassKg")};
  release = true;
  shell->resize(1000, 700);
  openEntry();
  QTest::mouseClick(find<QWidget>("captureLabelTile"), Qt::LeftButton);
  auto* message = find<QLabel>("netMassErrorLabel");
  ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
  EXPECT_EQ(message->text(), QStringLiteral("Check this value"));
  // Written out in the form the field reads, so the check judges the value read.
  EXPECT_EQ(find<QLineEdit>("netMassLineEdit")->text(), QStringLiteral("1") + QString(308, QLatin1Char('0')));
  EXPECT_FALSE(find<QLabel>("grossMassErrorLabel")->isVisible());
  save(QStringLiteral("coil_data_entry_check_mass_1000.png"));
  QTest::mouseClick(find<QPushButton>("saveAndExitButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().currentRoute()->name(), routes::kCoilEntryData);
  const auto* c = qobject_cast<DataModeEntryScreen*>(nav().currentRoute()->widget())->controller();
  // The coil already exists at this point, created with the label, so the id has a value. It is
  // kept in a local because the screen it comes from is left by the second save.
  const long long coilId = *c->pendingCoilId();
  // The refused mass was not stored behind the surveyor's back: the coil is in the database, but
  // its net mass is still empty.
  EXPECT_EQ(coils.getCoilById(coilId)->netMassKg, std::nullopt);

  // Typed over by the surveyor, the mass passes and the coil is saved.
  auto* net = find<QLineEdit>("netMassLineEdit");
  // Selecting the text first makes the typed digits replace the long number instead of being added
  // to it.
  net->selectAll();
  QTest::keyClicks(net, QStringLiteral("18500"));
  EXPECT_EQ(net->text(), QStringLiteral("18500"));
  EXPECT_FALSE(message->isVisible());
  QTest::mouseClick(find<QPushButton>("saveAndExitButton"), Qt::LeftButton);
  // Leaving the form takes place some time after the click, so the stored mass is read only when
  // the route has changed.
  ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->name() != routes::kCoilEntryData; }));
  EXPECT_EQ(coils.getCoilById(coilId)->netMassKg, 18500.0);
}

TEST_F(DataModeEntryScreenTest, Screenshots) {
  release = true;
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    shell->resize(size);
    // The pass before ended with a failed reading, so the good one is put back before each form is
    // opened.
    reading = fullReading();
    openEntry();
    QTest::mouseClick(find<QWidget>("captureLabelTile"), Qt::LeftButton);
    waitUntil([&] { return find<QLineEdit>("coilIdLineEdit")->text() == QStringLiteral("CL-4471"); });
    // A condition that never holds turns this call into a plain pause of 300 ms before the picture
    // is taken.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    save(QStringLiteral("coil_data_entry_filled_%1.png").arg(size.width()));
    // This failure brings a message of its own, unlike the failures in the banner tests, which
    // pass none.
    reading = OcrResult::failure(QStringLiteral("The label could not be read."), QStringLiteral("detail"));
    QTest::mouseClick(find<QPushButton>("recaptureLabelButton"), Qt::LeftButton);
    waitUntil([&] { return find<QLabel>("ocrBannerLabel")->isVisible(); });
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    save(QStringLiteral("coil_data_entry_failed_%1.png").arg(size.width()));
    // The coil is discarded and the task awaited, so the next size starts from a new coil and not
    // from this one.
    awaitTask(qobject_cast<DataModeEntryScreen*>(nav().currentRoute()->widget())->controller()->discard());
    processEvents();
  }
}

// The form holds still in data mode: the label photo taken, its reading
// (failed, with its banner beside the label photo) and "Save & Scan Next"
// move none of the fields a surveyor aims at.
TEST_F(DataModeEntryScreenTest, TheFormHoldsStillThroughTheLabelTheBannerAndTheSave) {
  reading = OcrResult::failure(std::nullopt, QStringLiteral("HTTP 500"));
  release = true;
  // The size is set before the first measurement, since a later resize would move the fields by
  // itself.
  shell->resize(1000, 700);
  DataModeEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  processEvents();
  const char* aimed[] = {"coilIdLineEdit", "netMassLineEdit", "grossMassLineEdit", "saveAndScanNextButton"};
  // Centres are taken in window coordinates, so a shift of any parent shows up as well as a move
  // inside the form. The result is keyed by name, so a failed comparison tells which field moved.
  auto where = [&] {
    QMap<QString, QPoint> at;
    for (const char* name : aimed) {
      QWidget* w = find<QWidget>(name);
      at.insert(QString::fromLatin1(name), w->mapTo(w->window(), w->rect().center()));
    }
    return at;
  };
  const QMap<QString, QPoint> before = where();
  QTest::mouseClick(find<QWidget>("captureLabelTile"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("ocrBannerLabel")->isVisible(); }));
  processEvents();
  EXPECT_EQ(where(), before) << "after the label and its failed reading";
  // The banner covers no control: every button and field of the screen
  // stands clear of it.
  QWidget* banner = find<QWidget>("ocrBannerFrame");
  // The banner and the controls below are all mapped to the window, because rectangles relative to
  // different parents cannot be compared.
  const QRect bannerAt(banner->mapTo(banner->window(), QPoint(0, 0)), banner->size());
  for (QWidget* control : screen->findChildren<QWidget*>()) {
    const bool takesInput = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                            qobject_cast<QPlainTextEdit*>(control);
    // Hidden controls cannot be covered, and the banner's own OK button lies inside it by design,
    // so both are passed over.
    if (!takesInput || !control->isVisible() || banner->isAncestorOf(control)) continue;
    const QRect at(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    EXPECT_FALSE(at.intersects(bannerAt)) << control->objectName().toStdString();
  }
  QTest::mouseClick(find<QPushButton>("saveAndScanNextButton"), Qt::LeftButton);
  // The capture tile comes back when the form is ready for the next coil, which marks the end of
  // the save.
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>("captureLabelTile")->isVisible(); }));
  processEvents();
  EXPECT_EQ(where(), before) << "after the save";
  // The pointer was found before the save, so this check relies on the form being reset in place
  // rather than built anew.
  EXPECT_FALSE(banner->isVisible()) << "the failed reading's banner stayed on the next coil's form";
}

}  // namespace
}  // namespace tw::test
