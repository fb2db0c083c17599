// The barcode coil entry screen offscreen: the scanner panel until a
// barcode is committed, the locked field, the photo button, the scanner's
// error views, the duplicate dialog and the discard question; and pictures
// of the new-coil and edit forms to look at.

#include "modules/steel_coil/v2/screens/coil_entry_screen.h"
#include "coil_test_support.h"
#include "core/barcodes/live_barcode_scanner.h"
#include "core/logging/crash_logger.h"
#include "fake_camera.h"
#include "input_support.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/widgets/inline_barcode_scanner.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "shell/desktop_input.h"
#include "shell/kit_dialog.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

using namespace tw::coil;

// Drives the real entry form inside an offscreen shell. The constructor stores one barcode job and
// registers the entry route; openEntry() then pushes a form for that job, the tests act on widgets
// found by object name, and the outcome is read back through coils on the same database. The fake
// camera in env is shared by the forms a test opens, so its settings last from one form to the
// next.
class CoilEntryScreenTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  CoilEntryScreenTest() {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = ProductType::cr;
    job = jobs.createJob(fields, JobMode::barcode, VesselDetails(0));
    RouteTable table = pagesTable({QStringLiteral("/")});
    // Runs each time the route is opened, so each form gets its own controller. The scanner comes
    // from a factory that looks up the fake camera when it is called: permission or camera changes
    // made before a form opens therefore reach its scanner.
    table.add(routes::kCoilEntryBarcode, [this](const RouteContext& ctx) {
      auto* controller = new CoilEntryController(ctx.arguments, coils, logger, [this](QObject* parent) {
        return new LiveBarcodeScanner(env.platform().camera, {}, parent);
      });
      return new CoilEntryScreen(ctx.arguments, controller);
    });
    useRoutes(std::move(table));
  }

  // The "coilId" key itself separates the two forms: without an id the map holds the job alone and
  // a new coil is started; with one, as in Screenshots, that stored coil is edited.
  CoilEntryScreen* openEntry(std::optional<long long> coilId = std::nullopt) {
    QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(job)}};
    if (coilId) arguments.insert(QStringLiteral("coilId"), *coilId);
    return open<CoilEntryScreen>(routes::kCoilEntryBarcode, arguments);
  }

  QString title() const { return find<QLabel>("titleLabel")->text(); }

  // Falls back to the scratch directory when TW_SCREENSHOT_DIR is unset, so grabbing and saving
  // run either way. The file suffix picks the image format, and a directory that is missing or
  // unwritable makes save() return false and fails the test.
  void save(const QString& name) {
    const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
    const QString path = (dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir)) + QLatin1Char('/') + name;
    EXPECT_TRUE(shell->window()->grab().save(path));
  }

  CoilRepository coils{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  Job job;
};

TEST_F(CoilEntryScreenTest, ScannerShowsUntilABarcodeIsCommittedThenTheFieldLocks) {
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  EXPECT_EQ(title(), QStringLiteral("MV Nordic Star · New Coil"));
  auto* scanner = find<InlineBarcodeScanner>("inlineBarcodeScanner");
  ASSERT_TRUE(scanner);
  EXPECT_TRUE(scanner->isVisible());
  EXPECT_EQ(scanner->height(), 220);
  EXPECT_EQ(find<QToolButton>("torchButton")->toolTip(), QStringLiteral("Torch"));
  // Photos wait for the commit, because until then there is no coil row they could belong to.
  EXPECT_FALSE(find<QPushButton>("addPhotoButton")->isEnabled());
  EXPECT_EQ(find<QLabel>("photosPlaceholderLabel")->text(), QStringLiteral("Commit a barcode first to enable photos"));
  EXPECT_FALSE(find<QPushButton>("saveButton")->isVisible());
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  EXPECT_FALSE(barcode->isReadOnly());

  // A detection passes its first value trimmed; a burst makes one coil.
  // The scanner may already be gone when the burst's second detection would
  // come (the committed barcode closes it).
  QPointer<LiveBarcodeScanner> live(scanner->scanner());
  // The pointer is a QPointer, which turns null when the scanner is deleted, so the check before
  // the second emit sees a scanner closed by the first. A plain pointer would dangle there.
  Q_EMIT live->detected({QStringLiteral("  SC-100 "), QStringLiteral("OTHER")});
  if (live) Q_EMIT live->detected({QStringLiteral("SC-100")});
  processEvents();
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 1);
  EXPECT_EQ(title(), QStringLiteral("MV Nordic Star · Coil 1"));
  EXPECT_FALSE(find<InlineBarcodeScanner>("inlineBarcodeScanner"));
  EXPECT_TRUE(barcode->isReadOnly());
  EXPECT_EQ(barcode->text(), QStringLiteral("SC-100"));
  EXPECT_TRUE(find<QPushButton>("addPhotoButton")->isEnabled());
  EXPECT_EQ(find<QLabel>("photosPlaceholderLabel")->text(), QStringLiteral("No photos yet — tap Add to capture"));

  // Leaving now asks; "Discard" deletes the coil.
  QTest::keyClick(screen, Qt::Key_Escape);
  processEvents();
  ASSERT_TRUE(
      expectConfirm({QStringLiteral("Discard changes?"), QStringLiteral("This will delete the coil you just started."),
                     QStringLiteral("Discard"), QStringLiteral("Keep editing"), QStringLiteral("filled")},
                    ConfirmAnswer::Confirm));
  // The route is polled because it need not have changed by the time the answer returns. The empty
  // coil list after it shows that the row was deleted and not just left behind.
  EXPECT_TRUE(waitUntil([&] { return nav().currentRoute()->name() == QStringLiteral("/"); }));
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
}

TEST_F(CoilEntryScreenTest, EnterCommitsATypedBarcodeAndTheDuplicateDialogCanOpenTheExistingCoil) {
  // Three coils go in first so that DUP-4 is the job's fourth, the number the dialog text and the
  // edit title must both show.
  for (int i = 1; i <= 3; ++i) coils.createCoil(job.id, QStringLiteral("X-%1").arg(i));
  const Coil fourth = coils.createCoil(job.id, QStringLiteral("DUP-4"));
  openEntry();
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  // Typed in lower case, the code must still match the stored DUP-4, and the message shows it in
  // capitals.
  QTest::keyClicks(barcode, QStringLiteral("dup-4"));
  QTest::keyClick(barcode, Qt::Key_Return);
  processEvents();
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(findIn<QLabel>(dialog, "titleLabel")->text(), QStringLiteral("Barcode already in this job"));
  EXPECT_EQ(findIn<QLabel>(dialog, "messageLabel")->text(),
            QStringLiteral("Coil 4 already uses Barcode \"DUP-4\". What do you want to do?"));
  QTest::mouseClick(findIn<QPushButton>(dialog, "viewExistingButton"), Qt::LeftButton);
  // Both the form left behind and the one being opened are CoilEntryScreen, so the type alone
  // proves nothing; isEditMode() tells them apart. The current route is read anew on each poll.
  ASSERT_TRUE(waitUntil([&] {
    auto* top = qobject_cast<CoilEntryScreen*>(nav().currentRoute()->widget());
    return top && top->controller()->isEditMode();
  }));
  auto* edit = qobject_cast<CoilEntryScreen*>(nav().currentRoute()->widget());
  EXPECT_EQ(edit->controller()->coilId(), fourth.id);
  // Looked up inside edit, since both forms use the same object names and a search from the top
  // could meet the first one.
  EXPECT_EQ(findIn<QLabel>(edit, "titleLabel")->text(), QStringLiteral("Edit Coil 4"));
  // Still four: the refused barcode made no fifth coil.
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 4);
  EXPECT_TRUE(findIn<QLineEdit>(edit, "barcodeLineEdit")->isReadOnly());
  EXPECT_TRUE(findIn<QPushButton>(edit, "saveButton")->isVisible());
  EXPECT_FALSE(findIn<QPushButton>(edit, "saveAndScanNextButton")->isVisible());
}

TEST_F(CoilEntryScreenTest, ScannerErrorViews) {
  struct Case {
    CameraPermission permission;
    bool noCamera;
    QString text;
  };
  // Order matters: the second case empties the camera list and nothing fills it again, so a case
  // added after it would also run without a camera. The permission is set anew each round.
  for (const Case& c :
       {Case{CameraPermission::denied, false, QStringLiteral("Camera permission required.\nUse manual entry below.")},
        Case{CameraPermission::granted, true, QStringLiteral("Camera unavailable. Use manual entry below.")}}) {
    env.platform().camera->permission = c.permission;
    if (c.noCamera) env.platform().camera->cameras.clear();
    openEntry();
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("scannerErrorLabel")->isVisible(); }));
    EXPECT_EQ(find<QLabel>("scannerErrorLabel")->text(), c.text);
    EXPECT_FALSE(find<QToolButton>("torchButton")->isVisible());
    // Without the pop, the next round's lookups by object name could find the label of this
    // round's form.
    nav().pop();
    processEvents();
  }
}

TEST_F(CoilEntryScreenTest, JobNotFound) {
  // A string stands where the argument map with its job is expected; the form must still open and
  // show its own message.
  open<CoilEntryScreen>(routes::kCoilEntryBarcode, QVariant(QStringLiteral("nothing")));
  EXPECT_TRUE(find<QLabel>("jobNotFoundLabel")->isVisible());
}

TEST_F(CoilEntryScreenTest, Screenshots) {
  const Coil first = coils.createCoil(job.id, QStringLiteral("COIL-0001"), ProductType::hr);
  // This barcode differs from the first in case alone, which gives the edit form a real
  // counterpart for the duplicate status set below.
  coils.createCoil(job.id, QStringLiteral("coil-0001"));
  CoilFields fields;
  fields.barcode = QStringLiteral("COIL-0001");
  fields.productType = ProductType::other;
  fields.productTypeOther = QStringLiteral("GALVANISED");
  fields.issues = {{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
                   {QStringLiteral("EDGE_BENT"), std::nullopt},
                   {QStringLiteral("PKG_TORN"), std::nullopt}};
  fields.silverNitrateTest = SilverNitrateResult::negative;
  fields.notes = QStringLiteral("Outer wraps dented at the 3 o'clock position.");
  coils.updateCoilFields(first.id, fields);
  coils.updateCaptureStatus(first.id, CaptureStatus::duplicate);
  // With the camera denied, the new form settles on its error text, which the wait below can look
  // for before the picture is taken.
  env.platform().camera->permission = CameraPermission::denied;
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    shell->resize(size);
    openEntry();
    // The result is not checked: after a timeout the picture is taken all the same.
    waitUntil([&] { return find<QLabel>("scannerErrorLabel")->isVisible(); });
    save(QStringLiteral("coil_entry_new_%1.png").arg(size.width()));
    nav().pop();
    processEvents();
    openEntry(first.id);
    processEvents();
    // The condition never holds, so this is a fixed pause of 200 ms before the edit form is
    // grabbed.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    save(QStringLiteral("coil_entry_edit_%1.png").arg(size.width()));
    nav().pop();
    processEvents();
  }
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

using namespace tw::coil;

// From the keyboard: a typed barcode and Enter make the coil, Tab reaches
// "Save & Scan Next" (its "&" shown as it is), Enter saves, and the typing
// goes to the empty barcode field again for the next coil.
TEST_F(CoilEntryScreenTest, AfterSaveAndScanNextTheTypingGoesToTheBarcodeFieldAgain) {
  openEntry();
  // Keys go to the window, not to a widget, so they land wherever the focus is. Sent straight to
  // barcode, they would arrive even if saving had left the focus on the button.
  QWindow* window = activeWindowOf(shell.get());
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  auto* next = find<QPushButton>("saveAndScanNextButton");
  EXPECT_EQ(shownText(*next), QStringLiteral("Save & Scan Next"));
  EXPECT_EQ(shownText(*find<QPushButton>("saveAndExitButton")), QStringLiteral("Save & Exit"));
  // Focus is set by hand for the first coil alone. The check at the top of the loop then proves
  // for SC-2 that saving SC-1 brought it back.
  barcode->setFocus();
  for (const QString& code : {QStringLiteral("SC-1"), QStringLiteral("SC-2")}) {
    SCOPED_TRACE(code.toStdString());
    ASSERT_EQ(QApplication::focusWidget(), barcode);
    for (const QChar c : code) QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
    // Capped at 40 presses, so a broken tab order ends in the failed check below instead of an
    // endless loop.
    for (int i = 0; i < 40 && QApplication::focusWidget() != next; ++i) QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return noticeText() == QStringLiteral("Saved. Ready for next coil."); }));
    EXPECT_TRUE(barcode->text().isEmpty());
    EXPECT_FALSE(barcode->isReadOnly());
  }
  ASSERT_EQ(QApplication::focusWidget(), barcode);
  QStringList saved;
  for (const auto& [coil, photos] : coils.listCoilsForJob(job.id)) saved << coil.barcode.value_or(QString());
  // Sorted so that the check does not depend on the order in which the repository lists coils.
  saved.sort();
  EXPECT_EQ(saved, (QStringList{QStringLiteral("SC-1"), QStringLiteral("SC-2")}));
}

}  // namespace
}  // namespace tw::test
