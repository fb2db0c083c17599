// A key that answered a question acts once in the real program, through the
// X server, with a window manager and without: a Return held down on
// "Discard changes?" answers it, and its repeats reach nothing of the form
// below; a Return pressed twice by habit the same.

#include "real_program_fixture.h"
#include "test_env.h"
#include "x11_session.h"

#include "core/database/sqlite_database.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

class HeldKeysTest : public RealProgramTest {
 protected:
  long long jobCount() {
    const auto db = SqliteDatabase::open(env.documentsDir() + QStringLiteral("/tidewick_desktop.db"));
    const std::optional<DbRow> row = db->queryFirst(QStringLiteral("SELECT COUNT(*) AS n FROM jobs"), {});
    return row ? row->asInt(QStringLiteral("n")).value_or(-1) : -1;
  }
  QString lastRoute() { return program().routes().value(program().routes().size() - 1); }
};

TEST_P(HeldKeysTest, AReturnThatAnsweredDiscardChangesActsOnceOnTheNewJobForm) {
  ASSERT_TRUE(program().ask(QStringLiteral("open /draft-survey/new")));
  ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("nameLineEdit")); }, 20s));
  x.click(centreOf(QStringLiteral("nameLineEdit")));
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow")));
  ASSERT_TRUE(waitUntil([&] { return program().focus().startsWith(QStringLiteral("nameLineEdit ")); }, 10s));
  x.type(QStringLiteral("Golf"), 45ms);
  ASSERT_TRUE(waitUntil([&] { return program().text(QStringLiteral("nameLineEdit")) == QStringLiteral("Golf"); }, 5s));
  const QString form = lastRoute();

  // Held down for a second and a half on "Keep editing".
  x.key("Escape");
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("confirmDialog")));
  x.holdKey("Return", 1500ms);
  ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("confirmDialog")); }, 5s));
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow")));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(lastRoute(), form) << "the repeats acted on the form";
  EXPECT_EQ(program().text(QStringLiteral("nameLineEdit")), QStringLiteral("Golf"));
  EXPECT_EQ(jobCount(), 0);

  // Escape, two letters and Return twice, 20 ms apart: the keys typed before
  // the question has the keyboard go nowhere (a window manager may give it
  // the keyboard after all of them), and no Return reaches the form.
  std::this_thread::sleep_for(500ms);
  x.type(QStringLiteral("\x1bzy\n\n"), 20ms);
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(program().routes().contains(form));
  EXPECT_EQ(program().text(QStringLiteral("nameLineEdit")), QStringLiteral("Golf"));
  EXPECT_EQ(jobCount(), 0) << "a Return created the job";
  if (shows(QStringLiteral("confirmDialog"))) {
    x.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("confirmDialog")); }, 5s));
  }
  EXPECT_EQ(lastRoute(), form);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, HeldKeysTest, ::testing::Bool(), windowManagerName);

}  // namespace
