// The steel coil entry screen of the real program on a real X display, used as
// a surveyor at working pace uses it: a barcode scanner typing into it (a
// keyboard that types fast and ends with Return), clicks and double clicks
// through the X server, questions answered by click, Enter and Escape, with a
// window manager (openbox) and without one — focus moves differently after a
// dialog closes with a window manager. Every scan made for a new coil is
// stored, whole.

#include "coil_entry_program.h"

#include <QElapsedTimer>
#include "core/database/sqlite_database.h"
#include "qt_printers.h"
#include "test_env.h"
#include "x11_session.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

using ScanPaceTest = CoilEntryProgramTest;

TEST_P(ScanPaceTest, EveryNewScanAroundTheDuplicateQuestionIsStoredWhole) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  ASSERT_FALSE(saveNext.isNull());

  scan(QStringLiteral("W001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  QStringList expected{QStringLiteral("W001")};
  // Three rounds of: the same barcode again → the question → an answer →
  // a new barcode → "Save & Scan Next". One round adds the duplicate.
  enum class Answer { CancelClick, CancelEnter, CancelEscape, AddAnyway };
  const Answer answers[] = {Answer::CancelClick, Answer::AddAnyway, Answer::CancelEnter, Answer::CancelClick,
                            Answer::CancelEscape};
  int next = 2;
  for (const Answer answer : answers) {
    scan(QStringLiteral("W001"));
    ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"))) << program().output().toStdString();
    ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
    switch (answer) {
      case Answer::CancelClick: x.click(centreOf(QStringLiteral("cancelButton"))); break;
      case Answer::CancelEnter: x.key("Return"); break;
      case Answer::CancelEscape: x.key("Escape"); break;
      case Answer::AddAnyway: x.click(centreOf(QStringLiteral("addAnywayButton"))); break;
    }
    ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false))
        << "answer " << static_cast<int>(answer) << " left the question open; keyboard on "
        << program().focus().toStdString();
    if (answer == Answer::AddAnyway) {
      expected << QStringLiteral("W001");
      ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s));
      x.click(saveNext);
      ASSERT_TRUE(readyForNext());
    }
    const QString barcode = QStringLiteral("W%1").arg(next++, 3, 10, QLatin1Char('0'));
    scan(barcode);
    expected << barcode;
    ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s))
        << "after answer " << static_cast<int>(answer) << ": stored " << stored().join(QLatin1Char(',')).toStdString()
        << ", keyboard on " << program().focus().toStdString();
    x.click(saveNext);
    ASSERT_TRUE(readyForNext());
  }
  EXPECT_EQ(stored(), expected);
}

// A scan that starts the moment "Cancel" is clicked, and one that arrives
// while the question shows, are stored whole once the question is answered.
TEST_P(ScanPaceTest, AScanWithTheClickThatAnswersOrDuringTheQuestionIsStoredWhole) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  scan(QStringLiteral("W001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // The scanner starts as the mouse button comes up on "Cancel".
  scan(QStringLiteral("W001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  x.click(centreOf(QStringLiteral("cancelButton")));
  scan(QStringLiteral("W002"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }, 10s)) << program().focus().toStdString();
  EXPECT_EQ(stored().last(), QStringLiteral("W002"));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // A scan while the question shows, then the question answered by a click
  // and by Enter.
  for (const bool byClick : {true, false}) {
    scan(QStringLiteral("W001"));
    ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
    const QString next = byClick ? QStringLiteral("W003") : QStringLiteral("W004");
    scan(next);
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(shows(QStringLiteral("coilDuplicateDialog"))) << "the scan answered the question";
    if (byClick) {
      x.click(centreOf(QStringLiteral("cancelButton")));
    } else {
      x.key("Return");
    }
    ASSERT_TRUE(waitUntil([&] { return stored().size() == (byClick ? 3 : 4); }, 10s))
        << stored().join(QLatin1Char(',')).toStdString() << "; keyboard on " << program().focus().toStdString();
    EXPECT_EQ(stored().last(), next);
    x.click(saveNext);
    ASSERT_TRUE(readyForNext());
  }
}

// A click on the dimmed page beside the question leaves the keyboard with
// the question: a scan then is kept for the barcode field, and Escape still
// answers it.
TEST_P(ScanPaceTest, AClickBesideTheQuestionLeavesItTheKeyboard) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  const QPoint beside = centreOf(QStringLiteral("silverNitrateHeadingLabel"));
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  scan(QStringLiteral("D001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  x.click(beside);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog"))) << program().focus().toStdString();
  scan(QStringLiteral("D002"));
  std::this_thread::sleep_for(100ms);
  x.key("Escape");
  ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }, 10s)) << program().focus().toStdString();
  EXPECT_EQ(stored().last(), QStringLiteral("D002"));
}

// A product type clicked where it stood before the scan is the one chosen:
// committing the scan moves nothing on the form.
TEST_P(ScanPaceTest, AProductTypeClickedWhereItStoodBeforeTheScanIsChosen) {
  openEntry(false);
  const std::optional<QRect> hr = program().where(QStringLiteral("hrRadioButton"));
  ASSERT_TRUE(hr);
  const QPoint onHr(hr->left() + 40, hr->center().y());  // on the words "HR (Hot Rolled)"
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  scan(QStringLiteral("P001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  std::this_thread::sleep_for(80ms);
  x.click(onHr);
  std::this_thread::sleep_for(80ms);
  x.click(saveNext);
  ASSERT_TRUE(readyForNext()) << "the save was refused: " << program().output().toStdString();
  const auto db = SqliteDatabase::open(database);
  const std::optional<DbRow> row =
      db->queryFirst(QStringLiteral("SELECT product_type FROM coils WHERE job_id = ? AND barcode = 'P001'"), {jobId});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asText(QStringLiteral("product_type")), QStringLiteral("HR"));
}

// Forty coils at a surveyor's pace through four reminders: each barcode
// scanned, "Save & Scan Next" clicked 40 to 250 ms after its Return, every
// fourth a double click, the next scan 40 to 250 ms after the click; the
// reminder put away by Escape, by "Dismiss" or left showing. Every scan is a
// coil.
TEST_P(ScanPaceTest, FortyScansAtPaceThroughTheRemindersAreFortyCoils) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  QStringList scanned;
  const int pauses[] = {40, 250, 90, 160, 60, 210, 120};
  for (int i = 1; i <= 40; ++i) {
    const QString code = QStringLiteral("PACE-%1").arg(i, 2, 10, QLatin1Char('0'));
    scanned << code;
    scan(code);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses[i % 7]));
    if (i % 4 == 0) {
      x.doubleClick(saveNext, 120ms);
    } else {
      x.click(saveNext);
    }
    // The scanner is aimed at the next coil.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses[(i + 3) % 7]));
    if (i % 10 == 0) {
      ASSERT_TRUE(waitShown(QStringLiteral("silverNitrateReminderPanel"))) << "reminder after save " << i;
      if (i == 10) {
        x.key("Escape");
        ASSERT_TRUE(waitShown(QStringLiteral("silverNitrateReminderPanel"), false));
        EXPECT_EQ(program().routes().last(), QStringLiteral("/coil/entry/barcode")) << "Escape left the screen";
      } else if (i == 20) {
        x.click(centreOf(QStringLiteral("dismissButton")));
        ASSERT_TRUE(waitShown(QStringLiteral("silverNitrateReminderPanel"), false));
      }
    }
  }
  ASSERT_TRUE(waitUntil([&] { return stored().size() >= 40; }, 20s)) << stored().size();
  ASSERT_TRUE(readyForNext());
  EXPECT_EQ(stored(), scanned);
}

// The screen owns the scanner's input: a product type or a silver nitrate
// result clicked before each scan leaves the keyboard on that choice, and the
// scan still becomes the coil, with the choice made.
TEST_P(ScanPaceTest, AChoiceClickedBeforeEachScanLosesNoScan) {
  openEntry(false);
  QStringList expected;
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    SCOPED_TRACE(size.width());
    ASSERT_TRUE(program().ask(QStringLiteral("resize %1 %2").arg(size.width()).arg(size.height())));
    std::this_thread::sleep_for(300ms);
    const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
    for (int i = 1; i <= 6; ++i) {
      // On the words of the choice, as a surveyor aims at them, where the
      // form (scrolled back to its top after a save) shows it now.
      const QString choice = i % 2 ? QStringLiteral("hrRadioButton") : QStringLiteral("crRadioButton");
      QPoint at;
      ASSERT_TRUE(waitUntil(
          [&] {
            const std::optional<QRect> before = program().where(choice);
            std::this_thread::sleep_for(80ms);
            const std::optional<QRect> box = program().where(choice);
            if (!box || before != box) return false;
            at = QPoint(box->left() + 40, box->center().y());
            return true;
          },
          10s));
      x.click(at);
      if (i == 3) {
        // Down to the silver nitrate test (above the pinned save buttons),
        // and a result chosen.
        const auto shown = [&] {
          const std::optional<QRect> tile = program().where(QStringLiteral("negativeTileButton"));
          const std::optional<QRect> bar = program().where(QStringLiteral("pinnedActionBarWidget"));
          return tile && bar && tile->bottom() < bar->top() - 8;
        };
        for (int turn = 0; turn < 10 && !shown(); ++turn) {
          x.wheel(at, 2);
          std::this_thread::sleep_for(150ms);
        }
        ASSERT_TRUE(shown());
        x.click(centreOf(QStringLiteral("negativeTileButton")));
      }
      std::this_thread::sleep_for(80ms);
      const QString code = QStringLiteral("T%1-%2").arg(size.width()).arg(i);
      scan(code);
      expected << code;
      ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s))
          << "scan " << i << " lost; keyboard on " << program().focus().toStdString();
      std::this_thread::sleep_for(80ms);
      x.click(saveNext);
      ASSERT_TRUE(readyForNext())
          << program().text(QStringLiteral("noticeTextLabel")).value_or(QString()).toStdString();
    }
  }
  EXPECT_EQ(stored(), expected);
  const auto db = SqliteDatabase::open(database);
  for (qsizetype i = 0; i < expected.size(); ++i) {
    const std::optional<DbRow> row = db->queryFirst(
        QStringLiteral("SELECT product_type, silver_nitrate_test FROM coils WHERE barcode = ?"), {expected[i]});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->asText(QStringLiteral("product_type")), i % 2 == 0 ? QStringLiteral("HR") : QStringLiteral("CR"))
        << expected[i].toStdString();
  }
}

// Scans kept through the duplicate question whatever its answer: "Cancel"
// double-clicked (its second click lands on the form below), "Add anyway"
// with the duplicate saved three seconds later, "View existing coil" (the
// scan kept is named), and scans that start 0 to 80 ms after the
// duplicate's Return, while the question is still opening.
TEST_P(ScanPaceTest, ScansAroundTheDuplicateQuestionAreKeptWholeWhateverTheAnswer) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());
  QStringList expected{QStringLiteral("D001")};

  // Cancel double-clicked, then a scan.
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  x.doubleClick(centreOf(QStringLiteral("cancelButton")), 90ms);
  ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
  std::this_thread::sleep_for(100ms);
  scan(QStringLiteral("D002"));
  expected << QStringLiteral("D002");
  ASSERT_TRUE(waitUntil([&] { return stored() == expected; }, 10s))
      << stored().join(QLatin1Char(',')).toStdString() << "; keyboard on " << program().focus().toStdString();
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // Add anyway, a scan during the question, the duplicate saved 3 s later.
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  scan(QStringLiteral("D003"));
  x.click(centreOf(QStringLiteral("addAnywayButton")));
  expected << QStringLiteral("D001");
  ASSERT_TRUE(waitUntil([&] { return stored() == expected; }, 10s));
  std::this_thread::sleep_for(3s);
  x.click(saveNext);
  expected << QStringLiteral("D003");
  ASSERT_TRUE(waitUntil([&] { return stored() == expected; }, 10s)) << stored().join(QLatin1Char(',')).toStdString();
  // The surveyor looks at the coil the kept scan made before saving it.
  std::this_thread::sleep_for(600ms);
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // Scans right on the heels of a duplicate's Return.
  int next = 10;
  for (const auto gap : {0ms, 10ms, 30ms, 50ms, 80ms}) {
    const QString code = QStringLiteral("K%1").arg(next++, 3, 10, QLatin1Char('0'));
    x.typeAsScanner(QStringLiteral("D001\n"), kScannerKeyGap);
    std::this_thread::sleep_for(gap);
    scan(code);
    ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
    x.key("Escape");
    expected << code;
    ASSERT_TRUE(waitUntil([&] { return stored() == expected; }, 10s))
        << gap.count() << " ms: " << stored().join(QLatin1Char(',')).toStdString();
    x.click(saveNext);
    ASSERT_TRUE(readyForNext());
  }

  // Escape twice: the first answers the question, the second does nothing.
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  x.key("Escape");
  std::this_thread::sleep_for(60ms);
  x.key("Escape");
  ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(program().routes().last(), QStringLiteral("/coil/entry/barcode")) << "the second Escape left the screen";
  scan(QStringLiteral("E001"));
  expected << QStringLiteral("E001");
  ASSERT_TRUE(waitUntil([&] { return stored() == expected; }, 10s)) << stored().join(QLatin1Char(',')).toStdString();
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // View existing coil: the scan kept is named in words.
  scan(QStringLiteral("D001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  scan(QStringLiteral("V001"));
  x.click(centreOf(QStringLiteral("viewExistingButton")));
  ASSERT_TRUE(waitUntil(
      [&] {
        return program().text(QStringLiteral("noticeTextLabel")).value_or(QString()).contains(QStringLiteral("V001"));
      },
      10s));
  EXPECT_EQ(stored(), expected);
}

// Sixty coils at pace with duplicates among them, answered by a click, Enter,
// Escape, "Add anyway", a double click, and not at once (the next label
// scanned first); the type picked before some scans and after others. Every
// barcode is stored once, exactly as scanned.
TEST_P(ScanPaceTest, SixtyScansAtPaceWithDuplicatesAreStoredOnceEach) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  const std::optional<QRect> hrBox = program().where(QStringLiteral("hrRadioButton"));
  ASSERT_TRUE(hrBox);
  const QPoint hr(hrBox->left() + 40, hrBox->center().y());
  QStringList expected;
  const int pauses[] = {40, 150, 90, 60, 120};
  int duplicates = 0;
  for (int i = 1; i <= 60; ++i) {
    const QString code = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
    if (i % 9 == 0) x.click(hr);  // the type first
    scan(code);
    expected << code;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses[i % 5]));
    if (i % 7 == 0) x.click(hr);  // the type after
    if (i % 10 == 5 && duplicates < 6) {
      // The label of the coil before, scanned again by mistake.
      ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s));
      x.click(saveNext);
      std::this_thread::sleep_for(60ms);
      scan(expected.last());
      ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
      switch (duplicates++) {
        case 0: x.click(centreOf(QStringLiteral("cancelButton"))); break;
        case 1: x.key("Return"); break;
        case 2: x.key("Escape"); break;
        case 3:
          x.click(centreOf(QStringLiteral("addAnywayButton")));
          expected << expected.last();
          break;
        case 4: x.doubleClick(centreOf(QStringLiteral("cancelButton")), 100ms); break;
        default: {
          // Not answered at once: the next label first.
          const QString ahead = QStringLiteral("S%1A").arg(i, 3, 10, QLatin1Char('0'));
          scan(ahead);
          std::this_thread::sleep_for(150ms);
          x.key("Escape");
          expected << ahead;
          break;
        }
      }
      ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
      ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s))
          << "after duplicate " << duplicates << ": " << stored().join(QLatin1Char(',')).toStdString();
    } else {
      ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s))
          << code.toStdString() << " lost; keyboard on " << program().focus().toStdString();
    }
    x.click(saveNext);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses[(i + 2) % 5]));
  }
  ASSERT_TRUE(waitUntil([&] { return stored().size() >= expected.size(); }, 20s));
  EXPECT_EQ(stored(), expected);
}

// The keyboard goes where the surveyor clicks: right after a question is
// answered, a click on another program's window gives it everything typed
// next, nothing of it reaches the program.
TEST_P(ScanPaceTest, AnotherProgramClickedRightAfterAnAnswerGetsWhatIsTyped) {
  openEntry();
  // Beside the program's window.
  const std::optional<QRect> screen = program().where(QStringLiteral("coilEntryScreen"));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(x.openOtherProgramWindow(QRect(screen->right() + 40, 100, 200, 200)));
  // Back to the program (a window manager gives the new window the keyboard).
  if (GetParam()) {
    ASSERT_TRUE(waitUntil([&] { return x.keyboardWindow() == QStringLiteral("other program"); }, 10s))
        << x.keyboardWindow().toStdString();
  }
  x.click(centreOf(QStringLiteral("barcodeLineEdit")));
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow")));
  ASSERT_TRUE(waitUntil([&] { return program().focus().startsWith(QStringLiteral("barcodeLineEdit")); }, 10s));
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  scan(QStringLiteral("O001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());
  QString typed;
  for (const bool waitForTheWindowSystem : {true, false}) {
    for (const auto delay : {0ms, 50ms, 150ms, 300ms}) {
      SCOPED_TRACE(delay.count());
      SCOPED_TRACE(waitForTheWindowSystem ? "scan once the X server has the keyboard on the program"
                                          : "scan 50 ms after the click");
      // Back to the program. (A window manager may have let the other
      // window's click, made in the same instant, overtake the answer: the
      // question is still there, and answered now.)
      if (shows(QStringLiteral("coilDuplicateDialog"))) {
        x.click(centreOf(QStringLiteral("cancelButton")));
        ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
      }
      x.click(centreOf(QStringLiteral("barcodeLineEdit")));
      if (waitForTheWindowSystem) {
        ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
      } else {
        std::this_thread::sleep_for(50ms);
      }
      scan(QStringLiteral("O001"));
      ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")))
          << "the scan went elsewhere; the X server has the keyboard on " << x.keyboardWindow().toStdString();
      x.click(centreOf(QStringLiteral("cancelButton")));
      std::this_thread::sleep_for(delay);
      x.click(x.otherProgramWindowCentre());
      ASSERT_TRUE(waitUntil([&] { return x.keyboardWindow() == QStringLiteral("other program"); }, 10s))
          << x.keyboardWindow().toStdString();
      const QString line = QStringLiteral("hello%1\n").arg(delay.count());
      x.type(line, kScannerKeyGap);
      typed += line;
      ASSERT_TRUE(waitUntil([&] { return x.typedIntoOtherProgram() == typed; }, 5s))
          << "the other program got \"" << x.typedIntoOtherProgram().toStdString() << "\"";
      EXPECT_EQ(stored(), QStringList{QStringLiteral("O001")});
      const QString barcode = program().text(QStringLiteral("barcodeLineEdit")).value_or(QStringLiteral("?"));
      EXPECT_TRUE(barcode.isEmpty() || barcode == QStringLiteral("O001")) << barcode.toStdString();
    }
  }
}

// A question answered by Return or by Escape hands the keyboard straight to
// the window below: as the X server reports it, the keyboard is never on no
// window (nor the window manager's own) in between, where a scan's first
// characters would be lost.
TEST_P(ScanPaceTest, AnAnsweredQuestionGivesTheKeyboardStraightBack) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  scan(QStringLiteral("Q001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());
  for (const char* answer : {"Return", "Escape", "Return", "Escape", "Escape"}) {
    SCOPED_TRACE(answer);
    scan(QStringLiteral("Q001"));
    ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
    x.key(answer);
    // Every change of the keyboard's window until it is on the main window.
    QStringList seen;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 10000) {
      const QString now = x.keyboardWindow();
      if (seen.isEmpty() || seen.last() != now) seen << now;
      if (now == QStringLiteral("mainWindow")) break;
    }
    EXPECT_EQ(seen.join(QStringLiteral(" → ")).toStdString(), "coilDuplicateDialog → mainWindow");
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, ScanPaceTest, ::testing::Bool(), windowManagerName);

}  // namespace
