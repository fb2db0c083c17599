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
// Longer than the double-click time (400 ms).
constexpr auto kPastDoubleClick = 450ms;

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
      x.click(at);
      std::this_thread::sleep_for(delay);
      x.type(kTyped, kKeyGap);
      const QStringList whole{loaded + kTyped, kTyped};
      EXPECT_TRUE(waitUntil([&] { return whole.contains(shownText(field)); }, 5s))
          << "the field shows \"" << shownText(field).toStdString() << "\", keyboard on "
          << program().focus().toStdString();
      x.key("Escape");
      ASSERT_TRUE(waitUntil([&] { return !shows(dialog); }, 5s)) << "Escape closed the dialog";
      ASSERT_TRUE(waitUntil([&] { return !program().focus().endsWith(QStringLiteral(" window=") + dialog); }, 5s));
      // The next click is a click of its own, not the second of a double
      // click on the button (which would open nothing).
      std::this_thread::sleep_for(kPastDoubleClick);
    }
  }

  // Tab until the control with that name has the keyboard.
  bool tabTo(const QString& name) {
    for (int i = 0; i < 20; ++i) {
      if (waitUntil([&] { return program().focus().startsWith(name + QLatin1Char(' ')); }, 300ms)) return true;
      x.key("Tab");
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
    x.click(opener);
    ASSERT_TRUE(waitUntil([&] { return program().focus().endsWith(QStringLiteral(" window=fileDialog")); }, 10s));
    // Beside the dialog, on the page under it.
    x.click(QPoint(home->left() + 12, home->bottom() - 12));
    std::this_thread::sleep_for(300ms);
    x.type(QStringLiteral("abc"), kKeyGap);
    EXPECT_TRUE(waitUntil([&] { return shownText(QStringLiteral("fileNameEdit")) == QStringLiteral("abc"); }, 5s))
        << "the file name shows \"" << shownText(QStringLiteral("fileNameEdit")).toStdString() << "\", keyboard on "
        << program().focus().toStdString();
    x.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("fileDialog")); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return program().focus() == QStringLiteral("importJobButton window=mainWindow"); }, 5s))
        << "keyboard on " << program().focus().toStdString();
    std::this_thread::sleep_for(kPastDoubleClick);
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
    std::this_thread::sleep_for(kPastDoubleClick);
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DialogTypeAheadTest, ::testing::Bool(), windowManagerName);
