// Questions of the draft survey answered "Cancel" in the real program on a
// real X display, with a window manager (openbox) and without one, clicked
// through the X server (XTest): the keyboard comes back to the control that
// opened the question, so that the next Enter acts there again — the job
// card's menu button after "Delete job?", the entry log's row after "Restore
// entry?" — and never on a neighbour (the back button, which would leave the
// job). Keys are typed once the X server has given the window they are
// meant for the keyboard.

#include "core/database/app_database.h"
#include "main_desktop.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

class QuestionFocusTest : public TidewickTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!X11Session::available(GetParam())) GTEST_SKIP() << "needs Xvfb and openbox";
    ASSERT_TRUE(x.start({.windowManager = GetParam(), .width = 1600, .height = 1000})) << x.why().toStdString();
  }

  // A draft survey job whose initial survey has one restorable change logged.
  void createJob() {
    AppDatabase database(env.path(QString::fromLatin1(AppDatabase::kFileName)));
    registerProgramDatabaseModules(database);
    database.initialize();
    DsJobHeader header;
    header.name = QStringLiteral("Santos soya");
    header.vessel = QStringLiteral("MV Star");
    header.date = QDate(2024, 5, 1);
    jobId = DsJobRepository(database).createJob(header, QString(), QString(), QString()).id;
    surveyId =
        DsSurveyRepository(database, nullptr, nullptr, nullptr).ensurePinnedSurvey(jobId, DsSurveyKind::initial).id;
    DsEntryLogRepository(database, nullptr, [] { return std::optional<QString>(); })
        .logChange(QStringLiteral("Fwd Draft Port"), {QStringLiteral("7.55"), QStringLiteral("7.5")},
                   DsLogOwner::survey(surveyId));
  }

  DrivenProgram& program() { return x.program(); }
  QString focused() {
    const QString focus = program().focus();
    return focus.left(focus.indexOf(QLatin1Char(' ')));
  }
  // Clicks the widget of that name once it shows and stands still.
  bool clickOn(const QString& name) {
    const QPoint at = program().stillCentreOf(name);
    if (at.isNull()) return false;
    x.click(at);
    return true;
  }

  X11Session x;
  long long jobId = 0;
  long long surveyId = 0;
};

TEST_P(QuestionFocusTest, ACancelledQuestionGivesTheKeyboardBackToItsOpener) {
  createJob();
  ASSERT_TRUE(
      x.startProgram(QStringLiteral(TW_TIDEWICK_PROGRAM), QStringLiteral(TW_TEST_PLUGIN_DIR), env.documentsDir()))
      << x.why().toStdString();
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  ASSERT_TRUE(clickOn(QStringLiteral("draftSurveyCard")));
  ASSERT_TRUE(clickOn(QStringLiteral("key:ds-job-%1").arg(jobId)));
  ASSERT_TRUE(waitUntil([&] { return program().routes().contains(QStringLiteral("/draft-survey/job")); }, 10s));

  // "Delete job?" from the job menu, answered "Cancel".
  ASSERT_TRUE(clickOn(QStringLiteral("jobMenuToolButton")));
  ASSERT_TRUE(waitUntil([&] { return program().where(QStringLiteral("jobCardMenu")).has_value(); }, 10s));
  // The menu takes the keys the main window is given.
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  x.key("Up");  // the last entry, "Delete Job"
  x.key("Return");
  ASSERT_TRUE(clickOn(QStringLiteral("cancelButton"))) << program().output().toStdString();
  EXPECT_TRUE(waitUntil([&] { return focused() == QStringLiteral("jobMenuToolButton"); }, 10s))
      << program().focus().toStdString();
  EXPECT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  EXPECT_TRUE(program().routes().contains(QStringLiteral("/draft-survey/job")));

  // "Restore entry?" from the survey's entry log, answered "Cancel".
  ASSERT_TRUE(program().ask(QStringLiteral("survey %1 %2").arg(jobId).arg(surveyId)))
      << program().output().toStdString();
  ASSERT_TRUE(clickOn(QStringLiteral("menuToolButton")));
  ASSERT_TRUE(waitUntil([&] { return program().where(QStringLiteral("screenMenu")).has_value(); }, 10s));
  ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
  x.key("Down");  // the first entry, "Entry Log"
  x.key("Return");
  const auto asksAboutTheEntry = [&] {
    return waitUntil(
        [&] {
          return program()
              .text(QStringLiteral("messageLabel"))
              .value_or(QString())
              .contains(QStringLiteral("Fwd Draft Port"));
        },
        10s);
  };
  // The row has the focus in the sheet, and the X server has given the sheet
  // the keyboard: the next key goes to the row.
  const auto keyboardBackOnTheRow = [&] {
    return waitUntil([&] { return focused() == QStringLiteral("entryRowFrame"); }, 10s) &&
           x.waitForKeyboardOn(QStringLiteral("entryLogSheet"));
  };
  // Keys go to the question once the window system has given it the
  // keyboard (the program believes it has it a moment before).
  const auto questionHasTheKeyboard = [&] {
    return waitUntil([&] { return program().focus() == QStringLiteral("cancelButton window=confirmDialog"); }, 10s) &&
           x.waitForKeyboardOn(QStringLiteral("confirmDialog"));
  };
  // The restore arrow clicked, "Cancel" clicked.
  ASSERT_TRUE(clickOn(QStringLiteral("undoIconLabel"))) << program().output().toStdString();
  ASSERT_TRUE(clickOn(QStringLiteral("cancelButton"))) << program().output().toStdString();
  ASSERT_TRUE(keyboardBackOnTheRow()) << program().focus().toStdString() << ", X: " << x.keyboardWindow().toStdString();
  // Enter on the row asks again; Enter answers "Cancel", the default.
  x.key("Return");
  ASSERT_TRUE(asksAboutTheEntry());
  ASSERT_TRUE(questionHasTheKeyboard()) << program().focus().toStdString();
  x.key("Return");
  EXPECT_TRUE(keyboardBackOnTheRow()) << program().focus().toStdString() << ", X: " << x.keyboardWindow().toStdString();
  // The row's text clicked, the question dismissed with Escape.
  ASSERT_TRUE(clickOn(QStringLiteral("entryTitleLabel")));
  ASSERT_TRUE(asksAboutTheEntry());
  ASSERT_TRUE(questionHasTheKeyboard()) << program().focus().toStdString();
  x.key("Escape");
  EXPECT_TRUE(keyboardBackOnTheRow()) << program().focus().toStdString() << ", X: " << x.keyboardWindow().toStdString();
  EXPECT_TRUE(program().where(QStringLiteral("entryLogSheet")).has_value()) << "the sheet stays open";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, QuestionFocusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "openbox" : "noWindowManager");
                         });

}  // namespace
