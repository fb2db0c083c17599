// Coil entry at a surveyor's pace, offscreen on the program's database:
// barcodes typed one after another from "+ Coil" on the job card, each saved
// with a click on "Save & Scan Next" soon after its Enter, clicks delivered
// through the window so that a notice drawn over a button would take them;
// keys typed into a locked barcode; and the damage picker's "Done" under its
// own notice.

#include "coil_test_support.h"
#include "core/barcodes/live_barcode_scanner.h"
#include "core/logging/crash_logger.h"
#include "core/widgets/photo_routes.h"
#include "features/auth/auth_routes.h"
#include "input_support.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "modules/steel_coil/v2/screens/coil_entry_screen.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"
#include "modules/steel_coil/v2/screens/coil_job_card_screen.h"
#include "modules/steel_coil/v2/screens/issue_selector_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/services/bulk_import_service.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/scan_input.h"
#include "shell/screen_frame.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

using namespace tw::coil;

class CoilEntryPaceTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  CoilEntryPaceTest() : CoilDatabaseTest(true) {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.holdCount = 3;
    fields.defaultProductType = ProductType::cr;
    job = jobs.createJob(fields, JobMode::barcode, VesselDetails(0));
    RouteTable table =
        pagesTable({QStringLiteral("/"), QString(routes::kLogin), QString(routes::kCoilList),
                    QString(routes::kCoilEntryData), QString(routes::kJobPhotos), QString(routes::kParticulars)});
    table.add(routes::kCoilJob, [this](const RouteContext&) {
      return new JobCardScreen(new CoilJobCardController(*database, storage, importer, [] { return true; }));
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
  ~CoilEntryPaceTest() override {
    shell.reset();
    processEvents();
  }

  QWidget* top() const { return nav().currentRoute()->widget(); }
  template <typename W = QWidget>
  W* onTop(const char* name) const {
    return findIn<W>(top(), name);
  }
  CoilEntryScreen* openEntry(std::optional<long long> coilId = std::nullopt) {
    QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(job)}};
    if (coilId) arguments.insert(QStringLiteral("coilId"), *coilId);
    return open<CoilEntryScreen>(routes::kCoilEntryBarcode, arguments);
  }
  NoticeArea& notices() const { return shell->notices(); }
  QStringList storedBarcodes() {
    QStringList barcodes;
    for (const DbRow& row :
         db().query(QStringLiteral("SELECT barcode FROM coils WHERE job_id = ? ORDER BY sequence_num"), {job.id})) {
      barcodes << row.asText(QStringLiteral("barcode")).value_or(QStringLiteral("<none>"));
    }
    return barcodes;
  }

  // A barcode as a scanner sends it: its characters, then Enter, to whatever
  // holds the keyboard.
  void scan(const QString& code) {
    typeOnWindow(shell.get(), code);
    pressOnWindow(shell.get(), Qt::Key_Return);
  }
  // A label scanned a moment after the surveyor typed by hand (the scanner
  // picked up and aimed).
  void scanAfterTyping(const QString& code) {
    QTest::qWait(100);
    scan(code);
  }
  // A choice clicked on its words, where a radio button's row takes a click.
  void clickChoice(QRadioButton* choice) {
    const QRect box = rectInWindow(choice);
    clickOnWindowAt(shell.get(), QPoint(box.left() + 40, box.center().y()));
  }
  QStringList waiting(CoilEntryScreen* screen) const {
    auto* scans = screen->findChild<ScanInput*>();
    return scans ? scans->waitingScans() : QStringList{};
  }
  QString title(CoilEntryScreen* screen) const { return screen->findChild<ScreenFrame*>()->subtitle(); }
  std::optional<QString> storedText(const QString& barcode, const char* column) {
    const std::optional<DbRow> row =
        db().queryFirst(QStringLiteral("SELECT %1 FROM coils WHERE barcode = ?").arg(QLatin1String(column)), {barcode});
    return row ? row->asText(QString::fromLatin1(column)) : std::nullopt;
  }
  // A double click as the window system delivers it, through the window.
  void doubleClickThroughWindow(QWidget* target) {
    QTest::mouseDClick(target->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreInWindow(target));
  }
  QStringList noticesSince(qsizetype from) const { return notices().shownTexts().mid(from); }

  CoilRepository coils{*database, storage};
  BulkImportService importer{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  Job job;
};

TEST_F(CoilEntryPaceTest, TwentyBarcodesEachSavedSoonAfterItsEnterAreTwentyCoils) {
  nav().pushNamed(routes::kCoilJob, QVariant::fromValue(job));
  ASSERT_TRUE(waitUntil([&] {
    auto* add = onTop<QPushButton>("addCoilButton");
    return add && add->isVisible();
  }));
  // A notice over the job card leaves "+ Coil" and "+ General Photo" clear.
  showNotice(top(), QStringLiteral("Job reactivated"));
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("coil_job_card_under_a_notice"));
  for (const char* name : {"addCoilButton", "addGeneralPhotoButton"}) {
    EXPECT_FALSE(notices().geometry().intersects(rectInWindow(onTop(name)))) << name;
  }
  clickThroughWindow(onTop("addCoilButton"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CoilEntryScreen*>(top()) != nullptr; }));
  auto* entry = qobject_cast<CoilEntryScreen*>(top());
  auto* barcode = onTop<QLineEdit>("barcodeLineEdit");
  auto* saveNext = onTop<QPushButton>("saveAndScanNextButton");
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }))
      << "a barcode typed at once goes into the field";

  QStringList typed;
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    const QString code = QStringLiteral("SC-%1").arg(i, 3, 10, QLatin1Char('0'));
    typed << code;
    typeOnWindow(shell.get(), code);
    pressOnWindow(shell.get(), Qt::Key_Return);
    // The click comes a moment after the Enter, while the last save's notice
    // still shows.
    QTest::qWait(300);
    if (i > 1) {
      EXPECT_TRUE(notices().currentNotice()) << "the last save's notice is up";
    }
    clickThroughWindow(saveNext);
    if (i % 10 == 0) {
      // Every tenth save brings the silver nitrate reminder, on the screen
      // itself: no dialog takes the keyboard, and "Dismiss" leaves it in the
      // barcode field.
      auto* reminder = onTop("silverNitrateReminderPanel");
      ASSERT_TRUE(reminder);
      ASSERT_TRUE(waitUntil([&] { return reminder->isVisible(); }));
      EXPECT_EQ(topDialog(nav()), nullptr);
      clickThroughWindow(findIn<QPushButton>(reminder, "dismissButton"));
      EXPECT_FALSE(reminder->isVisible());
    }
    ASSERT_TRUE(waitUntil([&] {
      return !entry->controller()->coilId() && barcode->text().isEmpty() && !barcode->isReadOnly() &&
             QApplication::focusWidget() == barcode && notices().currentNotice();
    })) << "ready for the next coil";
    EXPECT_EQ(notices().currentNotice()->text, CoilEntryController::kNextCoilNotice);
    EXPECT_FALSE(notices().geometry().intersects(rectInWindow(saveNext)));
  }
  saveScreenShots(shell.get(), QStringLiteral("coil_entry_after_a_save"));
  EXPECT_EQ(storedBarcodes(), typed);
}

TEST_F(CoilEntryPaceTest, AKeyTypedIntoALockedBarcodeSaysWhyAndChangesNothing) {
  const Coil saved = coils.createCoil(job.id, QStringLiteral("OLD-1"));
  struct Case {
    const char* name;
    std::optional<long long> coilId;
    QString committed;
    QString reason;
  };
  for (const Case& c :
       {Case{"a coil just committed", std::nullopt, QStringLiteral("NEW-1"), CoilEntryController::kBarcodeSetNotice},
        Case{"a saved coil opened for editing", saved.id, QStringLiteral("OLD-1"),
             CoilEntryController::kBarcodeLockedNotice}}) {
    SCOPED_TRACE(c.name);
    CoilEntryScreen* screen = openEntry(c.coilId);
    ASSERT_TRUE(screen);
    auto* barcode = find<QLineEdit>("barcodeLineEdit");
    if (!c.coilId) {
      ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
      typeOnWindow(shell.get(), c.committed);
      pressOnWindow(shell.get(), Qt::Key_Return);
      ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
    }
    barcode->setFocus();
    hideNotice(screen);
    // By hand: a scan there is kept for the next coil (below).
    typeByHand(shell.get(), QStringLiteral("NEXT-2\n"));
    ASSERT_TRUE(notices().currentNotice());
    EXPECT_EQ(notices().currentNotice()->text, c.reason);
    EXPECT_EQ(notices().shownTexts().count(c.reason), 1) << "one notice for a burst of keys";
    EXPECT_EQ(barcode->text(), c.committed);
    EXPECT_TRUE(storedBarcodes().contains(c.committed));
    EXPECT_FALSE(storedBarcodes().contains(QStringLiteral("NEXT-2")));
    notices().hideCurrent();
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

// A scan that reaches the locked barcode before the click on "Save & Scan
// Next" (a window manager passes the click on through itself, the keys come
// straight; or the surveyor scanned the next label first) is kept, however
// long before the save, and becomes the next coil.
TEST_F(CoilEntryPaceTest, AScanThatOvertakesTheSaveClickIsTheNextCoil) {
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  scan(QStringLiteral("FIRST-1"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  scan(QStringLiteral("SECOND-2"));
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return storedBarcodes().size() == 2; }));
  EXPECT_EQ(storedBarcodes(), (QStringList{QStringLiteral("FIRST-1"), QStringLiteral("SECOND-2")}));
  EXPECT_TRUE(barcode->isReadOnly()) << "the second coil is the one being entered";

  scan(QStringLiteral("LATER-3"));
  QTest::qWait(1300);
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return storedBarcodes().size() == 3; }));
  EXPECT_EQ(storedBarcodes(),
            (QStringList{QStringLiteral("FIRST-1"), QStringLiteral("SECOND-2"), QStringLiteral("LATER-3")}));
  EXPECT_EQ(barcode->text(), QStringLiteral("LATER-3"));
}

// The screen owns the scanner's input: a scan typed while the keyboard is on
// a product type, a silver nitrate result, a button or nothing at all is a
// scan into the barcode field, with the type chosen before it kept; a space
// typed on its own still picks the focused choice, and a text field of the
// screen keeps what is typed into it.
TEST_F(CoilEntryPaceTest, AScanLandsInTheBarcodeWhereverTheKeyboardIsOnTheScreen) {
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    SCOPED_TRACE(size.width());
    shell->resize(size);
    const qsizetype before = storedBarcodes().size();
    CoilEntryScreen* screen = openEntry();
    ASSERT_TRUE(screen);
    auto* barcode = find<QLineEdit>("barcodeLineEdit");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
    struct Step {
      const char* clicked;  // null: the keyboard nowhere
      QString code;
    };
    const QString w = QString::number(size.width());
    const Step steps[] = {{"hrRadioButton", QStringLiteral("HR-") + w},
                          {"crRadioButton", QStringLiteral("CR-") + w},
                          {"silverNitrateSelector", QStringLiteral("SN-") + w},
                          {"addPhotoButton", QStringLiteral("PH-") + w},
                          {nullptr, QStringLiteral("NO FOCUS ") + w}};
    QStringList expected;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.code.toStdString());
      if (step.clicked) {
        QWidget* control = find<QWidget>(step.clicked);
        ASSERT_TRUE(control);
        // The silver nitrate selector: its first result.
        if (auto* result = control->findChild<QPushButton*>()) control = result;
        // Scrolled to where the surveyor sees it, and clicked on its words
        // (a radio button's row takes a click only there).
        for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
          if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(control, 0, 40);
        }
        processEvents();
        const QRect box = rectInWindow(control);
        clickOnWindowAt(shell.get(), qobject_cast<QRadioButton*>(control) ? QPoint(box.left() + 40, box.center().y())
                                                                          : box.center());
      } else {
        QApplication::focusWidget()->clearFocus();
      }
      processEvents();
      scan(step.code);
      ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
      EXPECT_EQ(barcode->text(), step.code);
      expected << step.code;
      // The type picked before the scan stays; HR for the first coil.
      if (qstrcmp(step.clicked, "hrRadioButton") == 0) {
        EXPECT_TRUE(find<QRadioButton>("hrRadioButton")->isChecked());
      }
      clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
      ASSERT_TRUE(
          waitUntil([&] { return !barcode->isReadOnly() && storedBarcodes().size() == before + expected.size(); }));
    }
    EXPECT_EQ(storedBarcodes().mid(before), expected);
    const std::vector<DbRow> first =
        db().query(QStringLiteral("SELECT product_type FROM coils WHERE barcode = ?"), {steps[0].code});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].asText(QStringLiteral("product_type")), QStringLiteral("HR"));

    // A space on its own picks the focused choice; the Other text keeps its
    // typing.
    auto* hr = find<QRadioButton>("hrRadioButton");
    hr->setFocus(Qt::TabFocusReason);
    pressOnWindow(shell.get(), Qt::Key_Space);
    EXPECT_TRUE(hr->isChecked());
    EXPECT_TRUE(barcode->text().isEmpty());
    find<QRadioButton>("otherRadioButton")->click();
    auto* other = find<QLineEdit>("otherProductTypeLineEdit");
    ASSERT_TRUE(waitUntil([&] { return other->isVisible(); }));
    other->setFocus();
    typeByHand(shell.get(), QStringLiteral("PPGI"));
    EXPECT_EQ(other->text(), QStringLiteral("PPGI"));
    EXPECT_TRUE(barcode->text().isEmpty());
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

// Scans that arrive while the duplicate question shows are kept, whole and in
// order, whatever the answer: after "Cancel" the next one is committed at
// once, after "Add anyway" once the duplicate is saved, however much later;
// after "View existing coil" a scan not stored is named in words. The scan's
// Return answers nothing; a Return of its own, or Escape, does.
TEST_F(CoilEntryPaceTest, ScansDuringTheDuplicateQuestionAreKeptInOrderWhateverTheAnswer) {
  coils.createCoil(job.id, QStringLiteral("DUP-1"));
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  const auto question = [&]() { return topDialog<KitDialog>(nav()); };
  const auto scanOnQuestion = [&](const QString& code) {
    typeOnWindow(question(), code);
    pressOnWindow(question(), Qt::Key_Return);
  };
  const auto answer = [&](const char* button) {
    QTest::mouseClick(question()->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
  };

  // Cancel: the kept scan becomes the coil at once.
  scan(QStringLiteral("DUP-1"));
  ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
  scanOnQuestion(QStringLiteral("K-002"));
  processEvents();
  ASSERT_TRUE(question()) << "the scan's Return answered the question";
  pressOnWindow(question(), Qt::Key_Escape);

  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  EXPECT_EQ(barcode->text(), QStringLiteral("K-002"));
  find<QRadioButton>("crRadioButton")->click();
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return !barcode->isReadOnly(); }));

  // Add anyway, two scans during the question, the duplicate saved later.
  scan(QStringLiteral("dup-1"));
  ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
  scanOnQuestion(QStringLiteral("K 003"));
  scanOnQuestion(QStringLiteral("K-004"));
  answer("addAnywayButton");
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  EXPECT_EQ(barcode->text(), QStringLiteral("dup-1"));
  find<QRadioButton>("hrRadioButton")->click();
  QTest::qWait(300);
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly() && barcode->text() == QStringLiteral("K 003"); }));
  // The second click of a double click on "Save & Scan Next" does not save
  // the kept scan's coil that nobody has looked at yet.
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  processEvents();
  EXPECT_EQ(barcode->text(), QStringLiteral("K 003"));
  const int doubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  QTest::qWait(doubleClickTime + 50);
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly() && barcode->text() == QStringLiteral("K-004"); }));
  QTest::qWait(doubleClickTime + 50);
  clickThroughWindow(find<QPushButton>("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return !barcode->isReadOnly(); }));
  EXPECT_EQ(storedBarcodes(), (QStringList{QStringLiteral("DUP-1"), QStringLiteral("K-002"), QStringLiteral("dup-1"),
                                           QStringLiteral("K 003"), QStringLiteral("K-004")}));

  // View existing coil: the scan kept is named, not dropped in silence.
  const qsizetype noticesBefore = notices().shownTexts().size();
  scan(QStringLiteral("DUP-1"));
  ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
  scanOnQuestion(QStringLiteral("K-005"));
  answer("viewExistingButton");
  ASSERT_TRUE(waitUntil([&] {
    auto* entry = qobject_cast<CoilEntryScreen*>(top());
    return entry && entry != screen && entry->controller()->isEditMode();
  }));
  processEvents();
  EXPECT_TRUE(noticesSince(noticesBefore).contains(QStringLiteral("Not stored: “K-005” — scan it again.")))
      << qPrintable(noticesSince(noticesBefore).join(QLatin1Char('|')));
  EXPECT_FALSE(storedBarcodes().contains(QStringLiteral("K-005")));
  saveScreenShots(shell.get(), QStringLiteral("coil_entry_a_kept_scan_not_stored"));
}

// Escape pressed twice by habit: the first puts the question away, the second
// does not go on to leave the screen, and the next scan is stored.
TEST_F(CoilEntryPaceTest, EscapeTwiceAfterAQuestionLeavesTheScreenInPlace) {
  coils.createCoil(job.id, QStringLiteral("ESC-1"));
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(3000);
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  scan(QStringLiteral("ESC-1"));
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) != nullptr; }));
  pressOnWindow(topDialog<KitDialog>(nav()), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) == nullptr; }));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(top(), screen) << "the second Escape left the screen";
  scan(QStringLiteral("ESC-2"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  EXPECT_EQ(barcode->text(), QStringLiteral("ESC-2"));
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
}

TEST_F(CoilEntryPaceTest, TheDamagePickersDoneTakesAClickWhileItsNoticeShows) {
  const Coil coil = coils.createCoil(job.id, QStringLiteral("DMG-1"));
  openEntry(coil.id);
  auto picked = collectValue(IssueSelectorScreen::pick(top(), {SelectedIssue{QStringLiteral("RUST_LIGHT"), {}}}));
  processEvents();
  auto* done = onTop<QPushButton>("doneButton");
  ASSERT_TRUE(done);
  clickThroughWindow(done);
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text, QStringLiteral("Please select a cause/extent for highlighted items."));
  EXPECT_FALSE(notices().geometry().intersects(rectInWindow(done)));
  saveScreenShots(shell.get(), QStringLiteral("damage_picker_under_its_notice"));
  auto* cause = onTop<QRadioButton>("RUST_LIGHT_CAUSE_SEAWATERRadioButton");
  ASSERT_TRUE(cause);
  QTest::mouseClick(cause, Qt::LeftButton, {}, QPoint(12, cause->height() / 2));
  clickThroughWindow(done);
  ASSERT_TRUE(waitUntil([&] { return picked->done; }));
  ASSERT_TRUE(picked->value);
  EXPECT_EQ(*picked->value,
            (QList<SelectedIssue>{SelectedIssue{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}}));
}

// A second press of "Save & Scan Next" on the heels of a save (a double
// click, a click a beat before the next barcode or in the middle of it) is
// taken with that save: it is not refused, the keyboard stays in the barcode
// field, and every later scan lands.
TEST_F(CoilEntryPaceTest, APressOnTheHeelsOfASaveIsTakenWithItAndEveryLaterScanLands) {
  enum class Extra { doubleClick, clickBeforeBarcode, clickInsideBarcode };
  struct Case {
    const char* name;
    Extra extra;
    QString prefix;
  };
  for (const Case& c :
       {Case{"a double click", Extra::doubleClick, QStringLiteral("DBL-")},
        Case{"a click a beat before the barcode", Extra::clickBeforeBarcode, QStringLiteral("EARLY-")},
        Case{"a click while the barcode comes in", Extra::clickInsideBarcode, QStringLiteral("MID-")}}) {
    SCOPED_TRACE(c.name);
    CoilEntryScreen* screen = openEntry();
    ASSERT_TRUE(screen);
    auto* barcode = find<QLineEdit>("barcodeLineEdit");
    auto* saveNext = find<QPushButton>("saveAndScanNextButton");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
    int presses = 0;
    QObject::connect(saveNext, &QPushButton::clicked, screen, [&presses]() { ++presses; });
    const qsizetype shownBefore = notices().shownTexts().size();

    QStringList typed;
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      const QString code = c.prefix + QString::number(i);
      typed << code;
      if (i == 1 || c.extra == Extra::doubleClick) {
        scan(code);
      } else if (c.extra == Extra::clickBeforeBarcode) {
        clickThroughWindow(saveNext);
        scan(code);
      } else {
        typeOnWindow(shell.get(), code.left(3));
        clickThroughWindow(saveNext);
        typeOnWindow(shell.get(), code.mid(3));
        pressOnWindow(shell.get(), Qt::Key_Return);
      }
      ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); })) << "the scan made the coil";
      if (i == 1 && c.extra == Extra::doubleClick) {
        doubleClickThroughWindow(saveNext);
      } else {
        clickThroughWindow(saveNext);
      }
      ASSERT_TRUE(waitUntil([&] { return !screen->controller()->coilId() && !barcode->isReadOnly(); }));
      EXPECT_EQ(QApplication::focusWidget(), barcode) << "the keyboard waits in the barcode field";
    }
    EXPECT_EQ(storedBarcodes().filter(c.prefix), typed);
    if (c.extra == Extra::doubleClick) {
      EXPECT_EQ(presses, 7) << "the double click was two presses";
      // Taken as one press: nothing was refused.
      EXPECT_FALSE(noticesSince(shownBefore).contains(CoilEntryController::kNoCoilNotice));
    }
    notices().hideCurrent();
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

// A press refused for want of a coil says why and hands the keyboard back to
// the barcode field: the scan that follows makes the coil and the next press
// saves it.
TEST_F(CoilEntryPaceTest, ARefusedPressLeavesTheKeyboardInTheBarcodeField) {
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  auto* saveNext = find<QPushButton>("saveAndScanNextButton");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    clickThroughWindow(saveNext);
    ASSERT_TRUE(notices().currentNotice());
    EXPECT_EQ(notices().currentNotice()->text, CoilEntryController::kNoCoilNotice);
    EXPECT_EQ(QApplication::focusWidget(), barcode);
  }
  saveScreenShots(shell.get(), QStringLiteral("coil_entry_after_a_refused_press"));
  scan(QStringLiteral("LATE-1"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  clickThroughWindow(saveNext);
  ASSERT_TRUE(waitUntil([&] { return !screen->controller()->coilId(); }));
  EXPECT_EQ(storedBarcodes(), QStringList{QStringLiteral("LATE-1")});
  EXPECT_EQ(QApplication::focusWidget(), barcode);
}

// The reminder after the 10th and the 20th save shows on the screen and
// takes no key: the scans made while it shows all land, and it says the
// count of its own save.
TEST_F(CoilEntryPaceTest, TwentyFiveScansAcrossTheRemindersAreTwentyFiveCoils) {
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  auto* saveNext = find<QPushButton>("saveAndScanNextButton");
  auto* reminder = find<QWidget>("silverNitrateReminderPanel");
  ASSERT_TRUE(reminder);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  QStringList typed;
  QStringList reminders;
  for (int i = 1; i <= 25; ++i) {
    SCOPED_TRACE(i);
    const QString code = QStringLiteral("RM-%1").arg(i);
    typed << code;
    scan(code);
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); })) << "the scan made the coil";
    clickThroughWindow(saveNext);
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->coilId() && !barcode->isReadOnly(); }));
    EXPECT_EQ(topDialog(nav()), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), barcode);
    EXPECT_EQ(reminder->isVisible(), i >= 10) << "shown from the 10th save until dismissed";
    const QString text = findIn<QLabel>(reminder, "messageLabel")->text();
    if (i == 10 || i == 20) {
      reminders << text;
      EXPECT_EQ(findIn<QLabel>(reminder, "titleLabel")->text(), QStringLiteral("Silver Nitrate Test Reminder"));
      EXPECT_EQ(text, silverNitrateReminderText(i));
      EXPECT_EQ(notices().currentNotice()->text, CoilEntryController::kNextCoilNotice);
    }
    if (i == 10) saveScreenShots(shell.get(), QStringLiteral("coil_entry_with_the_reminder"));
  }
  EXPECT_EQ(reminders, (QStringList{silverNitrateReminderText(10), silverNitrateReminderText(20)}));
  EXPECT_EQ(storedBarcodes(), typed);
}

// Thirty coils at a surveyor's pace, with real time between the events: each
// barcode's characters and Enter, a click on "Save & Scan Next" 40 to 250 ms
// after the Enter, some of them double clicks 120 ms apart.
TEST_F(CoilEntryPaceTest, ThirtyScansAtWorkingPaceAreThirtyCoils) {
  nav().pushNamed(routes::kCoilJob, QVariant::fromValue(job));
  ASSERT_TRUE(waitUntil([&] {
    auto* add = onTop<QPushButton>("addCoilButton");
    return add && add->isVisible();
  }));
  clickThroughWindow(onTop("addCoilButton"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CoilEntryScreen*>(top()) != nullptr; }));
  auto* barcode = onTop<QLineEdit>("barcodeLineEdit");
  auto* saveNext = onTop<QPushButton>("saveAndScanNextButton");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  // Delays after each Enter, in ms; a second click follows 120 ms later on
  // every fourth coil.
  const int delays[] = {40, 250, 90, 160, 60, 210, 120, 45, 180, 75};
  QStringList typed;
  for (int i = 1; i <= 30; ++i) {
    const QString code = QStringLiteral("PACE-%1").arg(i, 2, 10, QLatin1Char('0'));
    typed << code;
    scanOnWindow(shell.get(), code);
    QTest::qWait(delays[i % 10]);
    clickThroughWindow(saveNext);
    if (i % 4 == 0) {
      QTest::qWait(120);
      clickThroughWindow(saveNext);
    }
    QTest::qWait(150);
  }
  EXPECT_TRUE(waitUntil([&] { return storedBarcodes().size() >= 30; }));
  EXPECT_EQ(storedBarcodes(), typed);
  EXPECT_EQ(QApplication::focusWidget(), barcode);
}

// "Save & Exit" double-clicked saves the coil once and closes the entry; the
// second click acts on nothing of the job card it revealed ("+ General
// Photo" or whatever stands there opens no sheet).
TEST_F(CoilEntryPaceTest, ADoubleClickOnSaveAndExitOpensNothingOnTheJobCard) {
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    SCOPED_TRACE(size.width());
    shell->resize(size);
    nav().pushNamed(routes::kCoilJob, QVariant::fromValue(job));
    ASSERT_TRUE(waitUntil([&] {
      auto* add = onTop<QPushButton>("addCoilButton");
      return add && add->isVisible();
    }));
    clickThroughWindow(onTop("addCoilButton"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CoilEntryScreen*>(top()) != nullptr; }));
    auto* barcode = onTop<QLineEdit>("barcodeLineEdit");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
    const QString code = QStringLiteral("EXIT-%1").arg(size.width());
    scan(code);
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
    const QStringList routesBefore = nav().routeNames();
    doubleClickThroughWindow(onTop("saveAndExitButton"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<JobCardScreen*>(top()) != nullptr; }));
    processEvents();
    EXPECT_EQ(nav().routeNames(), routesBefore.mid(0, routesBefore.size() - 1)) << "only the entry closed";
    EXPECT_EQ(topDialog(nav()), nullptr);
    EXPECT_NE(QApplication::focusWidget(), onTop("addGeneralPhotoButton"))
        << "the second press gave the keyboard to what the job card shows under it";
    EXPECT_EQ(storedBarcodes().count(code), 1);
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

// The form holds still at both window sizes: committing a scan (the scanner
// gives its place to the committed barcode), saving for the next coil (the
// scanner comes back) and the reminder after the 10th save (above the save
// buttons) move none of the controls a surveyor aims at; a product type
// clicked where it stood before the scan is the one chosen; Escape puts the
// reminder away and the screen stays.
TEST_F(CoilEntryPaceTest, TheFormHoldsStillThroughScansSavesAndTheReminder) {
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    SCOPED_TRACE(size.width());
    shell->resize(size);
    CoilEntryScreen* screen = openEntry();
    ASSERT_TRUE(screen);
    auto* barcode = find<QLineEdit>("barcodeLineEdit");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
    const char* aimed[] = {"barcodeLineEdit",       "crRadioButton",         "hrRadioButton",    "otherRadioButton",
                           "silverNitrateSelector", "saveAndScanNextButton", "saveAndExitButton"};
    auto where = [&] {
      QMap<QString, QPoint> at;
      for (const char* name : aimed) at.insert(QString::fromLatin1(name), centreInWindow(onTop(name)));
      return at;
    };
    processEvents();
    const QMap<QString, QPoint> before = where();
    if (size.width() == 1000) saveScreenShots(shell.get(), QStringLiteral("coil_entry_steady_before_the_scan"));
    // A click on the words "HR (Hot Rolled)", as a surveyor aims at them.
    const QRect hrBox = rectInWindow(onTop("hrRadioButton"));
    const QPoint hr(hrBox.left() + 40, hrBox.center().y());

    scan(QStringLiteral("STILL-%1-1").arg(size.width()));
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
    processEvents();
    EXPECT_EQ(where(), before) << "after the scan";
    if (size.width() == 1000) {
      saveScreenShots(shell.get(), QStringLiteral("coil_entry_steady_after_the_scan"));
      shell->resize(size);
      processEvents();
    }
    EXPECT_TRUE(onTop("committedBarcodeBox")->isVisible());
    clickOnWindowAt(shell.get(), hr);
    EXPECT_EQ(screen->controller()->productType(), ProductType::hr) << "the click aimed at HR before the scan";

    for (int i = 1; i <= 10; ++i) {
      if (i > 1) {
        scan(QStringLiteral("STILL-%1-%2").arg(size.width()).arg(i));
        ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
      }
      clickThroughWindow(onTop("saveAndScanNextButton"));
      ASSERT_TRUE(waitUntil([&] { return !screen->controller()->coilId() && !barcode->isReadOnly(); }));
      processEvents();
      EXPECT_EQ(where(), before) << "after save " << i;
    }
    auto* reminder = find<QWidget>("silverNitrateReminderPanel");
    ASSERT_TRUE(reminder->isVisible());
    if (size.width() == 1000) saveScreenShots(shell.get(), QStringLiteral("coil_entry_steady_with_the_reminder"));
    shell->resize(size);
    processEvents();
    EXPECT_EQ(where(), before) << "with the reminder";

    pressOnWindow(shell.get(), Qt::Key_Escape);
    processEvents();
    EXPECT_FALSE(reminder->isVisible()) << "Escape puts the reminder away";
    EXPECT_EQ(top(), screen) << "and the screen stays";
    EXPECT_EQ(QApplication::focusWidget(), barcode);
    EXPECT_EQ(where(), before) << "after the reminder went";
    const QString afterEscape = QStringLiteral("AFTER-ESCAPE-%1").arg(size.width());
    scan(afterEscape);
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
    EXPECT_EQ(storedBarcodes().last(), afterEscape);
    // Leave the coil behind without a question.
    awaitTask(screen->controller()->discard());
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A label scanned while the keyboard is in one of the screen's own text
// fields (a grade typed by hand into "Specify product type", a note) is the
// next coil: its characters are taken back out of the field, which keeps what
// was typed by hand, and its Return goes nowhere. A scan that must wait (the
// barcode is the coil's on the form) is in sight until it becomes a coil or is
// dropped; a key typed by hand is no scan.
TEST_F(CoilEntryPaceTest, AScanTypedIntoTheScreensTextFieldsIsTheNextCoilAndTheFieldsKeepTheirTyping) {
  CoilEntryScreen* screen = openEntry();
  ASSERT_TRUE(screen);
  auto* barcode = find<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  auto* saveNext = find<QPushButton>("saveAndScanNextButton");
  auto* other = find<QLineEdit>("otherProductTypeLineEdit");
  auto* notes = find<QPlainTextEdit>("notesPlainTextEdit");
  const auto readyForNext = [&] {
    return waitUntil([&] { return !barcode->isReadOnly() && barcode->text().isEmpty(); });
  };

  // Twice: a grade typed by hand into a fresh form's Other field, then the
  // label scanned.
  const QString grades[] = {QStringLiteral("GALV Z275"), QStringLiteral("PPGI RAL9002")};
  const QString labels[] = {QStringLiteral("24-6968-D84"), QStringLiteral("JSW852060C35")};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    clickChoice(find<QRadioButton>("otherRadioButton"));
    ASSERT_TRUE(waitUntil([&] { return other->isVisible(); }));
    clickThroughWindow(other);
    other->selectAll();
    typeByHand(shell.get(), grades[i], 45);
    scanAfterTyping(labels[i]);
    ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); })) << barcode->text().toStdString();
    EXPECT_EQ(barcode->text(), labels[i]);
    EXPECT_EQ(other->text(), grades[i]);
    EXPECT_EQ(QApplication::focusWidget(), other) << "the keyboard stays where it was";
    clickThroughWindow(saveNext);
    ASSERT_TRUE(readyForNext());
    EXPECT_EQ(storedText(labels[i], "product_type_other"), grades[i]);
  }

  // A note typed by hand on the coil on the form, then the next label: the
  // note stays the coil's, the label waits in sight and is the next coil.
  scan(QStringLiteral("N-001"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  notes->setFocus(Qt::MouseFocusReason);
  typeByHand(shell.get(), QStringLiteral("Edge damage OD, strap broken"), 40);
  scanAfterTyping(QStringLiteral("E005"));
  processEvents();
  EXPECT_EQ(notes->toPlainText(), QStringLiteral("Edge damage OD, strap broken"));
  EXPECT_EQ(barcode->text(), QStringLiteral("N-001"));
  EXPECT_EQ(waiting(screen), QStringList{QStringLiteral("E005")});
  EXPECT_EQ(title(screen), QStringLiteral("Waiting: “E005” — it becomes the next coil once this one is saved."));
  auto* drop = find<QToolButton>("dropWaitingScanButton");
  EXPECT_TRUE(drop->isVisible());
  saveScreenShots(shell.get(), QStringLiteral("coil_entry_a_scan_waiting"));
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text,
            QStringLiteral("“E005” waits: it becomes the next coil once this one is saved."));
  clickThroughWindow(saveNext);
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly() && barcode->text() == QStringLiteral("E005"); }));
  EXPECT_EQ(storedText(QStringLiteral("N-001"), "notes"), QStringLiteral("Edge damage OD, strap broken"));
  EXPECT_EQ(notes->toPlainText(), QString()) << "the next coil's notes start empty";
  ASSERT_TRUE(waitUntil([&] {
    return notices().currentNotice() && notices().currentNotice()->text.contains(QStringLiteral("is now Coil"));
  }));
  EXPECT_EQ(notices().currentNotice()->text, QStringLiteral("Saved. “E005” is now Coil 4."));
  EXPECT_TRUE(waiting(screen).isEmpty());
  EXPECT_TRUE(title(screen).isEmpty());
  EXPECT_FALSE(drop->isVisible());

  // A scan that waits can be dropped: no coil is made of it.
  scanAfterTyping(QStringLiteral("NEIGHBOUR-9"));
  ASSERT_EQ(waiting(screen), QStringList{QStringLiteral("NEIGHBOUR-9")});
  clickThroughWindow(drop);
  EXPECT_TRUE(waiting(screen).isEmpty());
  EXPECT_TRUE(title(screen).isEmpty());

  // Leaving with a scan waiting: the question names it.
  scanAfterTyping(QStringLiteral("W-77"));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) != nullptr; }));
  auto* message = topDialog<KitDialog>(nav())->findChild<QLabel*>(QStringLiteral("messageLabel"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(),
            QStringLiteral("This will delete the coil you just started.\n\n“W-77” is waiting and will not be stored."));
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) == nullptr; }));
  clickThroughWindow(saveNext);
  ASSERT_TRUE(waitUntil([&] { return barcode->text() == QStringLiteral("W-77"); }));
  // Looked at before it is saved (a second click at once would not save it).
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  clickThroughWindow(saveNext);
  ASSERT_TRUE(readyForNext());

  // Keys typed by hand on the form are no scan: a stray "j" on a product
  // type, and "k" with Return at once (an elbow on the keyboard).
  const QStringList before = storedBarcodes();
  clickChoice(find<QRadioButton>("hrRadioButton"));
  typeByHand(shell.get(), QStringLiteral("j"));
  QTest::qWait(300);
  typeOnWindow(shell.get(), QStringLiteral("k"));
  pressOnWindow(shell.get(), Qt::Key_Return);
  QTest::qWait(300);
  EXPECT_TRUE(barcode->text().isEmpty());
  EXPECT_TRUE(waiting(screen).isEmpty());
  scanAfterTyping(QStringLiteral("S002"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));
  EXPECT_EQ(barcode->text(), QStringLiteral("S002"));
  EXPECT_EQ(storedBarcodes(), before + QStringList{QStringLiteral("S002")});
}

// A scan on a page opened from the entry screen is kept for it, and none of
// its keys acts on that page: the damage list keeps its ticks (a space in the
// code), its Return presses nothing. Once the entry has handed over (to the
// job card after "Save & Exit", to the coil opened by "View existing coil") a
// scan there is named as not stored and acts on nothing.
TEST_F(CoilEntryPaceTest, ScansOnThePagesAroundTheEntryAreKeptOrNamedAndActOnNothing) {
  coils.createCoil(job.id, QStringLiteral("OLD-1"));
  nav().pushNamed(routes::kCoilJob, QVariant::fromValue(job));
  ASSERT_TRUE(waitUntil([&] {
    auto* add = onTop<QPushButton>("addCoilButton");
    return add && add->isVisible();
  }));
  clickThroughWindow(onTop("addCoilButton"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CoilEntryScreen*>(top()) != nullptr; }));
  auto* entry = qobject_cast<CoilEntryScreen*>(top());
  auto* barcode = onTop<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  scan(QStringLiteral("P-001"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly(); }));

  // The damage list, a damage ticked and holding the keyboard.
  clickThroughWindow(onTop("editDamagesButton"));
  ASSERT_TRUE(waitUntil([&] { return top()->objectName() == QStringLiteral("issueSelectorScreen"); }));
  QWidget* selector = top();
  auto* tick = selector->findChildren<QCheckBox*>().value(0);
  ASSERT_TRUE(tick);
  tick->setChecked(true);
  tick->setFocus(Qt::TabFocusReason);
  scan(QStringLiteral("K 12 34"));
  processEvents();
  EXPECT_EQ(top(), selector) << "the scan's Return acted on the damage list";
  EXPECT_TRUE(tick->isChecked()) << "the space in the code unticked the damage";
  EXPECT_EQ(waiting(entry), QStringList{QStringLiteral("K 12 34")});
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text,
            QStringLiteral("“K 12 34” waits for the coil entry: it becomes a coil when you are back there."));
  nav().currentRoute()->close();
  ASSERT_TRUE(waitUntil([&] { return top() == entry; }));
  // The last coil of the job has no type to take over.
  clickChoice(onTop<QRadioButton>("crRadioButton"));
  clickThroughWindow(onTop("saveAndScanNextButton"));
  ASSERT_TRUE(waitUntil([&] { return barcode->isReadOnly() && barcode->text() == QStringLiteral("K 12 34"); }));

  // Save & Exit: the job card shows; a scan there opens nothing and is named.
  clickThroughWindow(onTop("saveAndExitButton"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<JobCardScreen*>(top()) != nullptr; }));
  QWidget* card = top();
  ASSERT_TRUE(waitUntil([&] { return onTop<QPushButton>("addCoilButton") != nullptr; }));
  onTop<QPushButton>("addCoilButton")->setFocus(Qt::TabFocusReason);
  const QStringList routesOnCard = nav().routeNames();
  scanAfterTyping(QStringLiteral("C-404"));
  processEvents();
  EXPECT_EQ(top(), card);
  EXPECT_EQ(nav().routeNames(), routesOnCard) << "the scan's Return pressed \"+ Coil\"";
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text, QStringLiteral("Not stored: “C-404” — scan it again."));

  // View existing coil: the edit form that takes the entry's place.
  clickThroughWindow(onTop("addCoilButton"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CoilEntryScreen*>(top()) != nullptr && top() != card; }));
  barcode = onTop<QLineEdit>("barcodeLineEdit");
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == barcode; }));
  scan(QStringLiteral("OLD-1"));
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) != nullptr; }));
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("viewExistingButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    auto* edit = qobject_cast<CoilEntryScreen*>(top());
    return edit && edit->controller()->isEditMode();
  }));
  QWidget* edit = top();
  ASSERT_TRUE(onTop("backButton"));
  onTop("backButton")->setFocus(Qt::TabFocusReason);
  scanAfterTyping(QStringLiteral("V-002"));
  processEvents();
  EXPECT_EQ(top(), edit) << "the scan's Return went back";
  ASSERT_TRUE(notices().currentNotice());
  EXPECT_EQ(notices().currentNotice()->text, QStringLiteral("Not stored: “V-002” — scan it again."));
  EXPECT_FALSE(storedBarcodes().contains(QStringLiteral("C-404")));
  EXPECT_FALSE(storedBarcodes().contains(QStringLiteral("V-002")));
}

}  // namespace
}  // namespace tw::test
