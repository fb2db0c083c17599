// The draft survey module through the program's own start-up and shell, as a
// surveyor uses it: the hub's card, the home, the sign-in its "Create New Job"
// asks for, the new job form with the standard tank set, the job card, the
// required data, the initial survey and its deductions typed with the worked
// example, and back to the hub, whose card then counts the job. The sign-in
// asked for by "Create New Job" goes on to the form. Everything is
// the program's own: its entry routine, its one database, account service,
// sync engine, crash log and update check, against the account server and
// update host doubles on 127.0.0.1. The account's cloud sync stays off, as it
// is for every account until the surveyor switches it on; the sync server
// double shows that nothing reached it.
//
// The program's services are made once per process and never reset, so the
// test runs in a process of its own: it is skipped unless TIDEWICK_SHELL_RUN
// is set, as the ctest entry "draft_survey_program_flow" does.

#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/sync/sync_state.h"
#include "ds_results_example.h"
#include "features/auth/auth_routes.h"
#include "features/hub/hub_controller.h"
#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"
#include "main_desktop.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_home_controller.h"
#include "modules/draft_survey/screens/ds_home_screen.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "platform/desktop_services.h"
#include "platform/platform_registry.h"
#include "program_run_fixture.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

constexpr long long kUserId = 7;

class DsProgramFlowTest : public ProgramRunTest {
 protected:
  void SetUp() override {
    ProgramRunTest::SetUp();
    if (IsSkipped()) return;
    accounts.addUser({kUserId, "mara", "mara@example.com", "s3cret pass", "Mara Quist"});
    // The host's own window control over the test's main window.
    PlatformRegistry::instance().add<WindowControl>(std::make_shared<MainWindowControl>(&window));
  }

  QString route() const { return nav().currentRoute() ? nav().currentRoute()->name() : QString(); }
  QWidget* top() const { return nav().currentRoute() ? nav().currentRoute()->widget() : nullptr; }
  template <typename W = QWidget>
  W* inTop(const char* name) const {
    return top() ? top()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  bool waitForRoute(QLatin1StringView name) {
    return waitUntil([&] { return route() == name; });
  }
  // Clicks the field and types into it, as the surveyor does.
  static void typeInto(QLineEdit* edit, const QString& text) {
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }
  // The title bar's back button of the page on top.
  void clickBack() {
    auto* back = inTop<QToolButton>("backButton");
    ASSERT_TRUE(back && back->isVisible()) << route().toStdString();
    QTest::mouseClick(back, Qt::LeftButton);
  }
  QString crashLogText() const {
    QString text;
    const QDir logs(env.path(QStringLiteral("logs")));
    for (const QString& name : logs.entryList({QStringLiteral("crash_*.log")}, QDir::Files)) {
      QFile f(logs.filePath(name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }
};

TEST_F(DsProgramFlowTest, ANewJobsInitialSurveyTypedThroughTheShellIsStoredAndCountedOnTheHub) {
  // The program's entry routine, as the host runs it.
  appMain(AppHost{&window});
  ASSERT_TRUE(waitUntil([&] { return app() && route() == QStringLiteral("/"); }));
  auto* hub = qobject_cast<InspectionHubScreen*>(top());
  ASSERT_TRUE(hub);
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() >= 1; }));
  auto* card = hub->findChild<ModuleCard*>(QStringLiteral("draftSurveyCard"));
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->badgeLabel()->isHidden()) << "no jobs yet";
  EXPECT_FALSE(AuthService::instance().isSignedIn());

  // The hub's card opens the home.
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(waitForRoute(routes::kDraftSurvey));
  auto* home = qobject_cast<DsHomeScreen*>(top());
  ASSERT_TRUE(home);
  ASSERT_TRUE(waitUntil([&] { return !home->controller()->isLoading(); }));
  EXPECT_EQ(inTop<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (0)"));

  // Signed out, "Create New Job" asks for the sign-in first.
  QTest::mouseClick(inTop<QPushButton>("createJobButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRoute(routes::kLogin));
  typeInto(inTop<QLineEdit>("usernameLineEdit"), QStringLiteral("mara"));
  typeInto(inTop<QLineEdit>("passwordLineEdit"), QStringLiteral("s3cret pass"));
  QTest::mouseClick(inTop<QPushButton>("signInButton"), Qt::LeftButton);
  // Signed in, the action goes on: the new job form is on top.
  ASSERT_TRUE(waitForRoute(routes::kDraftSurveyNew));
  ASSERT_TRUE(AuthService::instance().isSignedIn());
  EXPECT_EQ(AuthService::instance().signedInUserId(), kUserId);
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), routes::kDraftSurvey, routes::kDraftSurveyNew}));

  // The new job form, with the standard tank set.
  typeInto(inTop<QLineEdit>("nameLineEdit"), QStringLiteral("Santos soya 0612"));
  typeInto(inTop<QLineEdit>("vesselLineEdit"), QStringLiteral("MV Star"));
  QComboBox* operation = inTop<QComboBox>("operationComboBox");
  ASSERT_TRUE(operation);
  operation->setFocus();
  QTest::keyClick(operation, Qt::Key_Down);
  EXPECT_EQ(operation->currentText(), QStringLiteral("Discharge"));
  typeInto(inTop<QLineEdit>("clientLineEdit"), QStringLiteral("Ocean Grain"));
  typeInto(inTop<QLineEdit>("ourRefLineEdit"), QStringLiteral("R-0612"));
  typeInto(inTop<QLineEdit>("cargoLineEdit"), QStringLiteral("Soya beans"));
  auto* tankSet = inTop<QCheckBox>("standardTankSetCheckBox");
  ASSERT_TRUE(tankSet);
  QTest::mouseClick(tankSet, Qt::LeftButton, {}, QPoint(8, tankSet->height() / 2));
  ASSERT_TRUE(tankSet->isChecked());
  QTest::mouseClick(inTop<QPushButton>("createJobButton"), Qt::LeftButton);

  // The form gives way to the job's card, over the home.
  ASSERT_TRUE(waitForRoute(routes::kDraftSurveyJob));
  EXPECT_EQ(nav().routeNames(),
            (QStringList{QStringLiteral("/"), QString(routes::kDraftSurvey), QString(routes::kDraftSurveyJob)}));
  const auto surveyRow = [&](const QString& label) -> QFrame* {
    for (QFrame* row : top()->findChildren<QFrame*>(QStringLiteral("surveyRowCardFrame")))
      if (row->isVisible() && row->property("label").toString() == label) return row;
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return surveyRow(QStringLiteral("Initial")) != nullptr; }));

  // The ship's data the calculation needs.
  const DsJobCalcParams ship = workedExampleJob();
  QTest::mouseClick(inTop("requiredDataTile"), Qt::LeftButton);
  ASSERT_TRUE(waitForRoute(QLatin1StringView("/draft-survey/calculation-data")));
  ASSERT_TRUE(waitUntil([&] { return inTop<QLineEdit>("lbpLineEdit")->isVisible(); }));
  typeInto(inTop<QLineEdit>("lbpLineEdit"), QString::number(*ship.lbp));
  typeInto(inTop<QLineEdit>("breadthLineEdit"), QString::number(*ship.breadth));
  typeInto(inTop<QLineEdit>("keelPlateLineEdit"), QString::number(*ship.keelPlate));
  // A new job's hydrostatic tables are for sea water already.
  EXPECT_EQ(inTop<QLineEdit>("tableDensityLineEdit")->text(), QString::number(*ship.tableDensity));
  clickBack();
  ASSERT_TRUE(waitForRoute(routes::kDraftSurveyJob));

  // The initial survey; first its deductions: the standard tanks stay empty
  // and the ballast is typed as one total.
  const DsSurveyInputs example = workedExampleSurvey();
  ASSERT_TRUE(waitUntil([&] { return surveyRow(QStringLiteral("Initial")) != nullptr; }));
  QTest::mouseClick(surveyRow(QStringLiteral("Initial"))->findChild<QWidget*>(QStringLiteral("surveyRowOpenRow")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitForRoute(kDsSurveyRouteName));
  ASSERT_TRUE(waitUntil([&] { return inTop<QLineEdit>("draftFwdPLineEdit")->isVisible(); }));
  QTest::mouseClick(inTop("deductionsPressableRow"), Qt::LeftButton);
  ASSERT_TRUE(waitForRoute(kDsDeductionsRouteName));
  ASSERT_TRUE(waitUntil([&] { return inTop<QLineEdit>("ballastTotalLineEdit")->isVisible(); }));
  EXPECT_EQ(inTop<QLabel>("ballastCountLabel")->text(), QStringLiteral("23 tanks"));
  typeInto(inTop<QLineEdit>("ballastTotalLineEdit"), QString::number(*example.totalDeductions));
  clickBack();
  ASSERT_TRUE(waitForRoute(kDsSurveyRouteName));
  ASSERT_TRUE(
      waitUntil([&] { return inTop<QLabel>("deductionsValueLabel")->text() == QStringLiteral("1200.000 mt"); }));

  // The readings, the LCF from amidships and the dock water, typed.
  for (const auto& [name, text] : kWorkedExampleTyped) typeInto(inTop<QLineEdit>(name), QString::fromLatin1(text));
  QComboBox* lcfMode = inTop<QComboBox>("lcfModeComboBox");
  ASSERT_TRUE(lcfMode);
  lcfMode->setFocus();
  QTest::keyClick(lcfMode, Qt::Key_Down);
  EXPECT_EQ(lcfMode->currentText(), QStringLiteral("From amidships"));
  ASSERT_TRUE(waitUntil([&] { return inTop<QLineEdit>("lcfValueLineEdit")->isVisible(); }));
  typeInto(inTop<QLineEdit>("lcfValueLineEdit"), QString::fromLatin1(kWorkedExampleLcfTyped));
  const double net = *DsCalculationEngine::computeSurvey(example, ship).netDisplacement;
  EXPECT_NEAR(net, 38383.434, 5e-4);
  ASSERT_TRUE(waitUntil([&] {
    auto* shown = inTop<QLabel>("netValueLabel");
    return shown && shown->text() == QStringLiteral("38383.434");
  })) << (inTop<QLabel>("netValueLabel") ? inTop<QLabel>("netValueLabel")->text().toStdString() : "no net line");

  // Back at once: what is still staged is written before the page closes.
  clickBack();
  ASSERT_TRUE(waitForRoute(routes::kDraftSurveyJob));
  ASSERT_TRUE(waitUntil([&] {
    QFrame* row = surveyRow(QStringLiteral("Initial"));
    return row &&
           row->findChild<QLabel*>(QStringLiteral("surveyNetLabel"))->text() == QStringLiteral("Net 38383.434 mt");
  }));
  EXPECT_EQ(surveyRow(QStringLiteral("Initial"))->findChild<QLabel*>(QStringLiteral("surveyDeductionsLabel"))->text(),
            QStringLiteral("1200.000 mt"));

  // Back to the home, which lists the job, and on to the hub.
  clickBack();
  ASSERT_TRUE(waitForRoute(routes::kDraftSurvey));
  ASSERT_TRUE(waitUntil([&] { return home->controller()->jobs().size() == 1; }));
  EXPECT_EQ(inTop<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (1)"));
  const int loads = hub->controller()->completedLoads();
  clickBack();
  ASSERT_TRUE(waitForRoute(QLatin1StringView("/")));
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() > loads; }));
  EXPECT_FALSE(card->badgeLabel()->isHidden());
  EXPECT_EQ(card->badgeLabel()->text(), QStringLiteral("1 active job"));

  // The program's database holds the job, its ship's data and the survey as typed.
  AppDatabase& database = AppDatabase::instance();
  const std::vector<DsJob> jobs = DsJobRepository(database).listActiveJobs();
  ASSERT_EQ(jobs.size(), 1u);
  const DsJob& job = jobs.front();
  EXPECT_EQ(job.name, QStringLiteral("Santos soya 0612"));
  EXPECT_EQ(job.vessel, QStringLiteral("MV Star"));
  EXPECT_EQ(job.operation, DsOperation::discharge);
  EXPECT_EQ(job.ownerUserId, kUserId);
  const std::optional<DsJobData> data = DsJobDataRepository(database, nullptr).dataForJob(job.id);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->account, QStringLiteral("Ocean Grain"));
  const DsJobCalcParams storedShip = data->toCalcParams();
  EXPECT_EQ(storedShip.lbp, ship.lbp);
  EXPECT_EQ(storedShip.breadth, ship.breadth);
  EXPECT_EQ(storedShip.keelPlate, ship.keelPlate);
  EXPECT_EQ(storedShip.tableDensity, ship.tableDensity);

  DsSurveyRepository surveys(database, nullptr, nullptr, nullptr);
  const std::vector<DsSurvey> stored = surveys.surveysForJob(job.id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().kind, DsSurveyKind::initial);
  const long long surveyId = stored.front().id;
  EXPECT_EQ(
      database.database()
          .queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductible_tanks WHERE survey_id = ?"), {surveyId})
          ->asInt(QStringLiteral("c")),
      25);
  const DsSurveyInputs got = stored.front().toInputs(surveys.deductibles().totalDeductions(surveyId));
  using Field = std::optional<double> DsSurveyInputs::*;
  const std::pair<const char*, Field> fields[] = {
      {"draftFwdP", &DsSurveyInputs::draftFwdP},
      {"draftFwdS", &DsSurveyInputs::draftFwdS},
      {"draftMidP", &DsSurveyInputs::draftMidP},
      {"draftMidS", &DsSurveyInputs::draftMidS},
      {"draftAftP", &DsSurveyInputs::draftAftP},
      {"draftAftS", &DsSurveyInputs::draftAftS},
      {"lf", &DsSurveyInputs::lf},
      {"la", &DsSurveyInputs::la},
      {"lm", &DsSurveyInputs::lm},
      {"nearDraft", &DsSurveyInputs::nearDraft},
      {"nearDisplacement", &DsSurveyInputs::nearDisplacement},
      {"tpc", &DsSurveyInputs::tpc},
      {"lcfValue", &DsSurveyInputs::lcfValue},
      {"mtcPlus", &DsSurveyInputs::mtcPlus},
      {"mtcMinus", &DsSurveyInputs::mtcMinus},
      {"densityObserved", &DsSurveyInputs::densityObserved},
      {"totalDeductions", &DsSurveyInputs::totalDeductions},
  };
  for (const auto& [name, field] : fields) EXPECT_EQ(got.*field, example.*field) << name;
  EXPECT_EQ(got.lcfMode, DsLcfMode::midships);
  const std::optional<double> storedNet = DsCalculationEngine::computeSurvey(got, storedShip).netDisplacement;
  ASSERT_TRUE(storedNet);
  EXPECT_DOUBLE_EQ(*storedNet, net);

  // The account's sync was never switched on: nothing went to the sync server.
  EXPECT_EQ(SyncState::instance().phase(), SyncPhase::disabled);
  EXPECT_TRUE(syncServer.requests().empty());
  EXPECT_EQ(updates.fetches(), 1u) << "the update check ran after the first frame";
  EXPECT_TRUE(crashLogText().isEmpty()) << crashLogText().toStdString();
}

}  // namespace
}  // namespace tw::test
