// The real program on a real X display, with a window manager (openbox) and
// without one, and another program's window beside it: the keyboard goes
// where the surveyor clicks, as the X server has it. A question is answered,
// the other program is clicked 0 to 300 ms later and a line typed into it,
// then a field of the program is clicked and a word typed, as soon as the X
// server has given the program the keyboard or 50 ms after the click. The
// other program gets its lines whole, the field its words whole, nothing
// goes to the wrong one, round after round.

#include "real_program_fixture.h"
#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// A fast typist, a barcode scanner.
constexpr auto kWordKeyGap = 8ms;
constexpr auto kLineKeyGap = 6ms;
// How long after the answer the other program is clicked.
constexpr std::chrono::milliseconds kOtherClickDelays[] = {0ms, 50ms, 150ms, 300ms};
constexpr int kRounds = 50;

class KeyboardFollowsTest : public RealProgramTest {
 protected:
  QString fieldText(const QString& name) { return program().text(name).value_or(QStringLiteral("<none>")); }
};

TEST_P(KeyboardFollowsTest, AWordTypedAfterAClickBackFromAnotherProgramIsWholeInTheField) {
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  ASSERT_TRUE(program().ask(QStringLiteral("open /draft-survey/new")));
  const QString field = QStringLiteral("nameLineEdit");
  const QPoint inField = centreOf(field);
  ASSERT_FALSE(inField.isNull());
  // A name typed: leaving the form asks first. (The program has the keyboard
  // already; once the click has put it in the field.)
  x.click(inField);
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  ASSERT_TRUE(waitUntil([&] { return program().focus().startsWith(field + QLatin1Char(' ')); }, 5s));
  x.type(QStringLiteral("Golf"), kWordKeyGap);
  ASSERT_TRUE(waitUntil([&] { return fieldText(field) == QStringLiteral("Golf"); }, 5s))
      << fieldText(field).toStdString();
  // Beside the program's window, clicked (a window manager gives a new window
  // the keyboard, a moment after it shows); then back in the program, beside
  // the first click (a double click would select the name).
  const std::optional<QRect> page = program().where(QStringLiteral("dsCreateJobScreen"));
  ASSERT_TRUE(page);
  ASSERT_TRUE(x.openOtherProgramWindow(QRect(page->right() + 40, 100, 200, 200)));
  const QPoint inOther = x.otherProgramWindowCentre();
  x.click(inOther);
  x.typedIntoOtherProgram();
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("other program"))) << x.keyboardWindow().toStdString();
  x.click(inField + QPoint(40, 0));
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();

  QString typedIntoOther;
  for (int round = 0; round < kRounds; ++round) {
    const std::chrono::milliseconds delay = kOtherClickDelays[round % std::size(kOtherClickDelays)];
    // As soon as the X server has given the program the keyboard, or 50 ms
    // after the click (and not before the X server has).
    const bool atOnce = (round / std::size(kOtherClickDelays)) % 2 == 0;
    SCOPED_TRACE(QStringLiteral("round %1: the other program clicked %2 ms after the answer, the word typed %3")
                     .arg(round + 1)
                     .arg(delay.count())
                     .arg(atOnce ? QStringLiteral("at once") : QStringLiteral("50 ms after the click"))
                     .toStdString());

    // The question, answered "Keep editing" by a click.
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    x.key("Escape");
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("confirmDialog"))) << x.keyboardWindow().toStdString();
    const QPoint keepEditing = centreOf(QStringLiteral("cancelButton"));
    ASSERT_FALSE(keepEditing.isNull());
    x.click(keepEditing);

    // The other program, clicked and typed into.
    std::this_thread::sleep_for(delay);
    x.click(inOther);
    x.typedIntoOtherProgram();  // it takes the keyboard on its click
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("other program"))) << x.keyboardWindow().toStdString();
    const QString line = QStringLiteral("line%1\n").arg(round + 1);
    x.type(line, kLineKeyGap);
    typedIntoOther += line;
    ASSERT_TRUE(waitUntil([&] { return x.typedIntoOtherProgram() == typedIntoOther; }, 5s))
        << "the other program got \"" << x.typedIntoOtherProgram().toStdString() << "\"";
    // A window manager may let the other program's click, made in the same
    // instant as the answer, overtake it: the question then stays, and is
    // answered now.
    if (shows(QStringLiteral("confirmDialog"))) {
      x.click(centreOf(QStringLiteral("cancelButton")));
      ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("confirmDialog")); }, 5s));
    }
    ASSERT_EQ(fieldText(field), QStringLiteral("Golf")) << "typed into the field while the other program was";

    // Back into the field, and a word typed.
    x.click(inField);
    if (!atOnce) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"), 5s))
        << "the click left the keyboard on " << x.keyboardWindow().toStdString();
    const QString word = QStringLiteral("k%1estrl").arg(round + 1, 2, 10, QLatin1Char('0'));
    x.type(word, kWordKeyGap);
    // Typed where the click put the cursor: the word whole, and "Golf" around
    // it.
    ASSERT_TRUE(waitUntil([&] { return fieldText(field).size() >= 4 + word.size(); }, 5s))
        << "the field shows \"" << fieldText(field).toStdString() << "\"";
    const QString shown = fieldText(field);
    EXPECT_TRUE(shown.contains(word) && QString(shown).remove(word) == QStringLiteral("Golf"))
        << "the field shows \"" << shown.toStdString() << "\"";
    // The word taken out again.
    for (qsizetype i = 0; i < word.size(); ++i) x.key("BackSpace");
    ASSERT_TRUE(waitUntil([&] { return fieldText(field) == QStringLiteral("Golf"); }, 5s))
        << fieldText(field).toStdString();
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_EQ(x.typedIntoOtherProgram(), typedIntoOther);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, KeyboardFollowsTest, ::testing::Bool(), windowManagerName);

}  // namespace
