// Dialogs with a text field of the real program on a real X display, with a
// window manager (openbox) and without one, typed into right after the click
// that opens them, through the X server (XTest): a dialog is a window of its
// own that has the keyboard only once the window system gives it, a moment
// after it shows. The edit-job dialogs (opened with the job's values) and the
// program's file dialogs take every letter typed from the click on, in order.
// A dead key typed as the port picker opens composes with the letter after it.

#include "real_program_fixture.h"
#include "test_env.h"
#include "x11_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// The letters typed, a fast typist's gap apart.
const QString kTyped = QStringLiteral("kestrl");
constexpr auto kKeyGap = 8ms;
// How long after the click the typing starts.
constexpr std::chrono::milliseconds kDelays[] = {0ms, 10ms, 30ms};
// Runs of each dialog, the delays taken in turn.
constexpr int kRuns = 10;
// Where a click lands on a control, run after run: to one side of its
// centre, then to the other, farther apart than the double-click distance,
// so that the next click is a click of its own, never the second of a double
// click (which opens nothing), however soon it comes.
QPoint aside(QPoint centre, int run) { return centre + QPoint(run % 2 ? 12 : -12, 0); }

class DialogTypeAheadTest : public RealProgramTest {
 protected:
  QString shownText(const QString& name) { return program().text(name).value_or(QStringLiteral("<none>")); }

  // Clicks the button, types the letters delay later, and reads the field
  // once it holds them. The field holds its loaded value with the letters
  // after it, or the letters alone (the value was selected): every letter,
  // in order.
  void typeFromTheClick(const QString& button, const QString& dialog, const QString& field, const QString& loaded) {
    const QPoint at = centreOf(button);
    ASSERT_FALSE(at.isNull()) << button.toStdString();
    for (int run = 0; run < kRuns; ++run) {
      const std::chrono::milliseconds delay = kDelays[run % std::size(kDelays)];
      SCOPED_TRACE(QStringLiteral("%1, run %2, typed %3 ms after the click")
                       .arg(dialog)
                       .arg(run + 1)
                       .arg(delay.count())
                       .toStdString());
      ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
      x.click(aside(at, run));
      std::this_thread::sleep_for(delay);
      x.type(kTyped, kKeyGap);
      const QStringList whole{loaded + kTyped, kTyped};
      EXPECT_TRUE(waitUntil([&] { return whole.contains(shownText(field)); }, 5s))
          << "the field shows \"" << shownText(field).toStdString() << "\", keyboard on "
          << program().focus().toStdString();
      ASSERT_TRUE(x.waitForKeyboardOn(dialog)) << x.keyboardWindow().toStdString();
      x.key("Escape");
      ASSERT_TRUE(waitUntil([&] { return !shows(dialog); }, 5s)) << "Escape closed the dialog";
    }
  }

  // Tab until the control with that name has the keyboard: one Tab at a
  // time, once the X server has given the main window the keyboard and the
  // program has moved its focus for the Tab before.
  bool tabTo(const QString& name) {
    if (!x.waitForKeyboardOn(QStringLiteral("mainWindow"))) return false;
    QString focus = program().focus();
    for (int i = 0; i < 20; ++i) {
      if (focus.startsWith(name + QLatin1Char(' '))) return true;
      const QString before = focus;
      x.key("Tab");
      if (!waitUntil([&] { return (focus = program().focus()) != before; }, 5s)) return false;
    }
    return false;
  }

  void openJobCard(const QString& command) {
    ASSERT_TRUE(program().ask(command, 60s)) << program().output().toStdString();
  }
};

TEST_P(DialogTypeAheadTest, TheCoilEditJobDialogTakesEveryLetterTypedFromTheClick) {
  openJobCard(QStringLiteral("coiljob Edit me"));
  typeFromTheClick(QStringLiteral("editJobButton"), QStringLiteral("editJobDialog"), QStringLiteral("nameLineEdit"),
                   QStringLiteral("Edit me"));
}

TEST_P(DialogTypeAheadTest, TheHoldConditionEditJobDialogTakesEveryLetterTypedFromTheClick) {
  openJobCard(QStringLiteral("hcjob Edit me"));
  typeFromTheClick(QStringLiteral("editJobToolButton"), QStringLiteral("hcEditJobDialog"),
                   QStringLiteral("nameLineEdit"), QStringLiteral("Edit me"));
}

TEST_P(DialogTypeAheadTest, TheImportFileDialogTakesEveryLetterTypedFromTheClick) {
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  ASSERT_TRUE(program().ask(QStringLiteral("open /coil")));
  typeFromTheClick(QStringLiteral("importJobButton"), QStringLiteral("fileDialog"), QStringLiteral("fileNameEdit"),
                   QString());
}

// The report's save dialog, opened by the job card's "Export Report": by
// "Skip" on the company profile question, and straight from the card once a
// company profile is stored. The report is built first (a progress dialog
// shows meanwhile); every letter typed from the click that led to the save
// dialog on goes into its file name, in order, in place of the name it
// suggests. Its Escape gives the keyboard back to the main window.
TEST_P(DialogTypeAheadTest, TheReportSaveDialogTakesEveryLetterTypedFromTheClickThatLedToIt) {
  openJobCard(QStringLiteral("hcjob Saved report"));
  for (const bool skipTheQuestion : {true, false}) {
    if (!skipTheQuestion) {
      ASSERT_TRUE(program().ask(QStringLiteral("company Kestrel Marine")));
    }
    for (int run = 0; run < kRuns; ++run) {
      const std::chrono::milliseconds delay = kDelays[run % std::size(kDelays)];
      SCOPED_TRACE(QStringLiteral("%1, run %2, typed %3 ms after the click")
                       .arg(skipTheQuestion ? QStringLiteral("\"Skip\"") : QStringLiteral("\"Export Report\""))
                       .arg(run + 1)
                       .arg(delay.count())
                       .toStdString());
      ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
      // Where the card shows it now (a report made moves the rows under it).
      const QPoint exportTile = centreOf(QStringLiteral("exportReportTile"));
      ASSERT_FALSE(exportTile.isNull());
      QPoint clicked = aside(exportTile, run);
      if (skipTheQuestion) {
        x.click(clicked);
        ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("confirmDialog"))) << x.keyboardWindow().toStdString();
        clicked = centreOf(QStringLiteral("cancelButton"));
        ASSERT_FALSE(clicked.isNull());
      }
      x.click(clicked);
      std::this_thread::sleep_for(delay);
      x.type(kTyped, kKeyGap);
      EXPECT_TRUE(waitUntil([&] { return shownText(QStringLiteral("fileNameEdit")) == kTyped; }, 10s))
          << "the file name shows \"" << shownText(QStringLiteral("fileNameEdit")).toStdString() << "\", keyboard on "
          << x.keyboardWindow().toStdString();
      ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("fileDialog"))) << x.keyboardWindow().toStdString();
      x.key("Escape");
      ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("fileDialog")); }, 5s)) << "Escape closed the dialog";
      ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
      ASSERT_FALSE(HasFailure());
    }
  }
}

// A message box of the save dialog gives the keyboard back to it when it
// closes, with a window manager and without one: the program's refusal of a
// file of its own (its lock file typed as the name) and Qt's question before
// replacing a file that exists, both answered by Escape. Letters typed then
// go into the file name; the save dialog's own Escape gives the keyboard back
// to the main window.
TEST_P(DialogTypeAheadTest, AMessageBoxOfTheSaveDialogGivesTheKeyboardBackToIt) {
  openJobCard(QStringLiteral("hcjob Saved report"));
  ASSERT_TRUE(program().ask(QStringLiteral("company Kestrel Marine")));
  const QString existing = QDir(env.scratchDir()).filePath(QStringLiteral("existing.docx"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A report named after one of the database's own files, by a link (a name
  // without ".docx" would get it, and be another file).
  const QString ownFile = QDir(env.scratchDir()).filePath(QStringLiteral("lock.docx"));
  ASSERT_TRUE(QFile::link(QDir(env.documentsDir()).filePath(QStringLiteral("tidewick.lock")), ownFile));
  const struct {
    QString path;
    const char* box;
  } boxes[] = {{ownFile, "programFileMessageBox"}, {existing, "QMessageBox"}};
  int run = 0;
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.box);
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    x.click(aside(centreOf(QStringLiteral("exportReportTile")), run++));
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("fileDialog"), 20s)) << x.keyboardWindow().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !shownText(QStringLiteral("fileNameEdit")).isEmpty(); }, 5s));
    // The path typed in place of the suggested name.
    // Key by key, each once the field shows the one before: the dialog's
    // completer, which lists the folders of a path as it is typed, must not
    // reorder them.
    x.keyWith("Control_L", "a");
    for (qsizetype i = 0; i < box.path.size(); ++i) {
      x.type(box.path.mid(i, 1), kKeyGap);
      ASSERT_TRUE(waitUntil([&] { return shownText(QStringLiteral("fileNameEdit")) == box.path.left(i + 1); }, 5s))
          << "the file name shows \"" << shownText(QStringLiteral("fileNameEdit")).toStdString() << "\"";
    }
    x.key("Return");
    ASSERT_TRUE(x.waitForKeyboardOn(QLatin1String(box.box))) << x.keyboardWindow().toStdString();
    x.key("Escape");
    EXPECT_TRUE(x.waitForKeyboardOn(QStringLiteral("fileDialog"))) << x.keyboardWindow().toStdString();
    x.type(QStringLiteral("abc"), kKeyGap);
    EXPECT_TRUE(
        waitUntil([&] { return shownText(QStringLiteral("fileNameEdit")).endsWith(QStringLiteral("abc")); }, 5s))
        << "the file name shows \"" << shownText(QStringLiteral("fileNameEdit")).toStdString() << "\"";
    x.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("fileDialog")); }, 5s)) << "Escape closed the dialog";
    EXPECT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_EQ(QFileInfo(existing).size(), 0) << "the file was not replaced";
}

// The program's file dialog follows the kit's rules: a click beside it keeps
// its keyboard (typing then goes into its file name), and once it closes the
// keyboard is back on the control that opened it, with or without a window
// manager.
TEST_P(DialogTypeAheadTest, AClickBesideTheFileDialogKeepsItsKeyboardAndItsCloseGivesItBack) {
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  ASSERT_TRUE(program().ask(QStringLiteral("open /coil")));
  const std::optional<QRect> home = program().where(QStringLiteral("coilHomeScreen"));
  ASSERT_TRUE(home);
  const QPoint opener = centreOf(QStringLiteral("importJobButton"));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    x.click(aside(opener, run));
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("fileDialog"))) << x.keyboardWindow().toStdString();
    // Beside the dialog, on the page under it: once the program has been
    // handed that click, the X server has the keyboard on the dialog still.
    ASSERT_TRUE(x.clickIntoProgram(QPoint(home->left() + 12, home->bottom() - 12)));
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("fileDialog"))) << x.keyboardWindow().toStdString();
    x.type(QStringLiteral("abc"), kKeyGap);
    EXPECT_TRUE(waitUntil([&] { return shownText(QStringLiteral("fileNameEdit")) == QStringLiteral("abc"); }, 5s))
        << "the file name shows \"" << shownText(QStringLiteral("fileNameEdit")).toStdString() << "\", keyboard on "
        << program().focus().toStdString();
    x.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("fileDialog")); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return program().focus() == QStringLiteral("importJobButton window=mainWindow"); }, 5s))
        << "keyboard on " << program().focus().toStdString();
    EXPECT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  }
}

// The sea distance tool's From field: its first letter opens the port picker,
// and a dead key (^) typed right after it, while the picker opens, composes
// with the next letter as in any field: "Côte d'Iv" is searched.
TEST_P(DialogTypeAheadTest, ADeadKeyTypedAsThePortPickerOpensComposesWithTheNextLetter) {
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  x.click(centreOf(QStringLiteral("toolsCard")));
  x.click(centreOf(QStringLiteral("seaDistanceCard")));
  // The ports are loaded once the tool asks for a From and a To port.
  ASSERT_TRUE(waitUntil(
      [&] {
        return shownText(QStringLiteral("messageLabel")) ==
               QStringLiteral("Choose a From and a To port to estimate the sea distance.");
      },
      20s));
  constexpr int kRounds = 5;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
    ASSERT_TRUE(tabTo(QStringLiteral("fromPortWidget"))) << program().focus().toStdString();
    x.type(QStringLiteral("C"), kKeyGap);
    std::this_thread::sleep_for(kKeyGap);
    x.key("dead_circumflex");
    std::this_thread::sleep_for(kKeyGap);
    x.type(QStringLiteral("ote d'Iv"), kKeyGap);
    EXPECT_TRUE(
        waitUntil([&] { return shownText(QStringLiteral("portSearchLineEdit")) == QStringLiteral("Côte d'Iv"); }, 5s))
        << "searched: " << shownText(QStringLiteral("portSearchLineEdit")).toStdString();
    x.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("portSearchSheet")); }, 5s)) << "the picker closed";
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DialogTypeAheadTest, ::testing::Bool(), windowManagerName);
