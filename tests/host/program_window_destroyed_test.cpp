// The real program's windows destroyed by another client of the X server
// (XDestroyWindow on the top-level, as "xdotool windowclose" does), with a
// window manager (openbox) and without one. A question's window is answered
// as its Escape would answer it. The main window: the program ends as it
// does when the display goes away — the stowage settings typed on the setup screen are
// written as "Save Settings" writes them, and the status is 1 — and the next
// start on the same documents folder opens a window of its own instead of
// handing over to a program without one.

#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "main_desktop.h"
#include "modules/stowage/models/stow_job_data.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

// After every Qt header: Xlib defines macros that Qt's headers trip over.
#include <X11/Xlib.h>
// ::testing::Bool below is gtest's, not Xlib's int.
#undef Bool

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

class WindowDestroyedTest : public TidewickTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!X11Session::available(GetParam())) GTEST_SKIP() << "needs Xvfb and openbox";
    ASSERT_TRUE(x.start({.windowManager = GetParam(), .width = 1600, .height = 1000})) << x.why().toStdString();
  }

  bool startProgram() {
    return x.startProgram(QStringLiteral(TW_TIDEWICK_PROGRAM), QStringLiteral(TW_TEST_PLUGIN_DIR), env.documentsDir());
  }

  // A stowage job with stored settings: its id.
  long long createStowageJob() {
    AppDatabase database(env.path(QString::fromLatin1(AppDatabase::kFileName)));
    registerProgramDatabaseModules(database);
    database.initialize();
    StowNewJob job;
    job.name = QStringLiteral("Scrap to Izmir");
    job.vessel = QStringLiteral("MV Star");
    job.date = QDate(2024, 5, 1);
    job.holdCount = 2;
    const long long id = StowJobRepository(database, JobIdentity::shared()).createJob(job).id;
    DbRow stored;
    stored.append(QStringLiteral("contract_qty_mt"), 10000.0);
    stored.append(QStringLiteral("tolerance_pct"), 5.0);
    StowJobDataRepository(database).updateFields(id, stored);
    return id;
  }

  std::optional<StowJobData> storedSettings(long long jobId) {
    AppDatabase database(env.path(QString::fromLatin1(AppDatabase::kFileName)));
    registerProgramDatabaseModules(database);
    database.initialize();
    return StowJobDataRepository(database).dataForJob(jobId);
  }

  // The X window of the program's window holding the widget of that name;
  // 0 when none shows.
  unsigned long windowOf(const QString& name) {
    const std::optional<QString> answer = x.program().ask(QStringLiteral("where ") + name);
    const QStringList words = answer.value_or(QString()).split(QLatin1Char(' '));
    return words.size() == 6 ? words[5].toULong() : 0;
  }

  // Destroys window from a connection of the test's own, as another program
  // on the desktop would.
  bool destroyFromOutside(unsigned long window) {
    Display* display = XOpenDisplay(x.display().toLocal8Bit().constData());
    if (!display) return false;
    XDestroyWindow(display, static_cast<Window>(window));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
  }

  X11Session x;
};

TEST_P(WindowDestroyedTest, TheProgramEndsKeepingWhatItKeepsAndTheNextStartOpensAWindow) {
  const long long jobId = createStowageJob();
  ASSERT_TRUE(startProgram()) << x.why().toStdString();
  ASSERT_TRUE(x.program().ask(QStringLiteral("hub"), 60s)) << x.program().output().toStdString();
  ASSERT_TRUE(x.program().ask(QStringLiteral("open /stowage/setup %1").arg(jobId)));
  const QPoint contract = x.program().stillCentreOf(QStringLiteral("contractQtyLineEdit"));
  ASSERT_FALSE(contract.isNull()) << x.program().output().toStdString();
  x.click(contract);
  ASSERT_TRUE(waitUntil([&] { return x.program().focus().startsWith(QStringLiteral("contractQtyLineEdit")); }, 10s))
      << x.program().focus().toStdString();
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  x.key("End");
  for (int i = 0; i < 8; ++i) x.key("BackSpace");
  x.type(QStringLiteral("12500"), 20ms);
  ASSERT_TRUE(waitUntil(
      [&] { return x.program().text(QStringLiteral("contractQtyLineEdit")) == QStringLiteral("12500"); }, 10s));

  const unsigned long window = windowOf(QStringLiteral("contractQtyLineEdit"));
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(destroyFromOutside(window));
  ASSERT_TRUE(x.process().waitForFinished(30000)) << "the program runs on without its window";
  EXPECT_EQ(x.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(x.process().exitCode(), 1) << x.program().output().toStdString();
  const std::optional<StowJobData> data = storedSettings(jobId);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->contractQtyMt, 12500.0) << x.program().output().toStdString();

  // The next start is the program again, with a window: not a hand-over.
  ASSERT_TRUE(startProgram()) << x.why().toStdString();
  EXPECT_TRUE(x.program().ask(QStringLiteral("hub"), 60s)) << x.program().output().toStdString();
  EXPECT_NE(windowOf(QStringLiteral("toolsCard")), 0u);
  EXPECT_EQ(x.process().state(), QProcess::Running);
}

// A question's window destroyed from outside: the question is answered as
// its Escape answers it ("Keep editing" keeps the form and what was typed),
// the main window takes keys again; the window destroyed then ends the
// program, and the next start opens a window.
TEST_P(WindowDestroyedTest, AQuestionsWindowDestroyedIsAnsweredAsItsEscapeWould) {
  ASSERT_TRUE(startProgram()) << x.why().toStdString();
  ASSERT_TRUE(x.program().ask(QStringLiteral("hub"), 60s)) << x.program().output().toStdString();
  ASSERT_TRUE(x.program().ask(QStringLiteral("open /draft-survey/new")));
  const QPoint name = x.program().stillCentreOf(QStringLiteral("nameLineEdit"));
  ASSERT_FALSE(name.isNull());
  x.click(name);
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  ASSERT_TRUE(waitUntil([&] { return x.program().focus().startsWith(QStringLiteral("nameLineEdit ")); }, 10s));
  x.type(QStringLiteral("Golf"), 20ms);
  ASSERT_TRUE(
      waitUntil([&] { return x.program().text(QStringLiteral("nameLineEdit")) == QStringLiteral("Golf"); }, 10s));
  x.key("Escape");
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("confirmDialog"))) << x.keyboardWindow().toStdString();

  const unsigned long question = windowOf(QStringLiteral("confirmDialog"));
  ASSERT_NE(question, 0u);
  ASSERT_TRUE(destroyFromOutside(question));
  EXPECT_TRUE(waitUntil([&] { return !x.program().where(QStringLiteral("confirmDialog")); }, 10s));
  EXPECT_EQ(x.program().routes().last(), QStringLiteral("/draft-survey/new")) << "the form stays";
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  x.type(QStringLiteral(" II"), 20ms);
  EXPECT_TRUE(
      waitUntil([&] { return x.program().text(QStringLiteral("nameLineEdit")) == QStringLiteral("Golf II"); }, 10s))
      << x.program().text(QStringLiteral("nameLineEdit")).value_or(QStringLiteral("<none>")).toStdString();
  EXPECT_EQ(x.process().state(), QProcess::Running);

  ASSERT_TRUE(destroyFromOutside(windowOf(QStringLiteral("nameLineEdit"))));
  ASSERT_TRUE(x.process().waitForFinished(30000)) << "the program runs on without its window";
  EXPECT_EQ(x.process().exitCode(), 1);
  ASSERT_TRUE(startProgram()) << x.why().toStdString();
  EXPECT_TRUE(x.program().ask(QStringLiteral("hub"), 60s)) << x.program().output().toStdString();
  EXPECT_NE(windowOf(QStringLiteral("toolsCard")), 0u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, WindowDestroyedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "openbox" : "noWindowManager");
                         });

}  // namespace
