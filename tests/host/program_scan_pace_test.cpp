// The steel coil entry screen of the real program on a real X display, used as
// a surveyor at working pace uses it: a barcode scanner typing into it (a
// keyboard that types fast and ends with Return), clicks and double clicks
// through the X server, questions answered by click, Enter and Escape, with a
// window manager (openbox) and without one — focus moves differently after a
// dialog closes with a window manager. Every scan made for a new coil is
// stored, whole.

#include "core/database/sqlite_database.h"
#include "qt_printers.h"
#include "real_program_fixture.h"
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

// A scanner types its characters a few milliseconds apart.
constexpr auto kScannerKeyGap = 6ms;

class ScanPaceTest : public RealProgramTest {
 protected:
  // Opens the barcode-mode coil entry screen of a new job (CR as the job's
  // default product type unless told otherwise).
  void openEntry(bool withDefault = true) {
    const std::optional<QString> opened =
        program().ask(QStringLiteral("coilentry barcode%1").arg(withDefault ? QStringLiteral(" cr") : QString()), 60s);
    ASSERT_TRUE(opened) << program().output().toStdString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("job=(\\d+) database=(.+)$")).match(*opened);
    ASSERT_TRUE(match.hasMatch()) << opened->toStdString();
    jobId = match.captured(1).toLongLong();
    database = match.captured(2);
  }

  bool waitShown(const QString& name, bool shown = true) {
    return waitUntil([&] { return shows(name) == shown; }, 10s);
  }

  // Waits until the window with that name has the keyboard, as a surveyor
  // sees a question come up before answering it.
  bool keyboardIn(const QString& window) {
    return waitUntil([&] { return program().focus().endsWith(QStringLiteral(" window=") + window); }, 10s);
  }

  void scan(const QString& barcode) { x.type(barcode + QStringLiteral("\n"), kScannerKeyGap); }

  // The barcodes of the job's coils, in the order they were made.
  QStringList stored() {
    const auto db = SqliteDatabase::open(database);
    QStringList barcodes;
    for (const DbRow& row :
         db->query(QStringLiteral("SELECT barcode FROM coils WHERE job_id = ? ORDER BY id"), {jobId}))
      barcodes << row.asText(QStringLiteral("barcode")).value_or(QString());
    return barcodes;
  }

  // Waits until the screen is ready for the next coil's scan after a save.
  bool readyForNext() {
    return waitUntil(
        [&] { return program().text(QStringLiteral("barcodeLineEdit")).value_or(QStringLiteral("?")).isEmpty(); }, 10s);
  }

  long long jobId = 0;
  QString database;
};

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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, ScanPaceTest, ::testing::Bool(), windowManagerName);

}  // namespace
