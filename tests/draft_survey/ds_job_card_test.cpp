// The draft survey job card on a real database: its rows, figures and texts,
// the open-job registration, sync permission and outcomes, the survey and
// job actions through the screen, the sync banner, both layouts, and the
// certificate scopes with their reasons.

#include "core/sync/open_jobs.h"
#include "core/sync/sync_state.h"
#include "ds_survey_data_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_deductions_controller.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_job_card_controller.h"
#include "modules/draft_survey/screens/ds_job_card_screen.h"
#include "modules/draft_survey/screens/ds_survey_controller.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "modules/draft_survey/widgets/ds_sync_banners.h"
#include "screen_fixture.h"
#include "shell/gestures.h"
#include "shell/pressable_row.h"
#include "visibility_checks.h"

#include "shell/theme.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace tw;

namespace {

// Builds a survey in memory only; nothing is written to the database. The id is whatever the test
// picks, so such a survey suits the scope tests, which hand finished rows to the controller, and
// not the tests that load from storage.
DsSurvey surveyOf(long long id, DsSurveyKind kind, std::optional<QString> parcel = std::nullopt) {
  DsSurvey survey;
  survey.id = id;
  survey.kind = kind;
  survey.parcelLabel = std::move(parcel);
  return survey;
}

// Makes a row that does have a survey, with its net given outright instead of worked out from
// draughts. An empty net stands for a survey whose figures are not complete. A row without a
// survey cannot be made here; the test that needs one fills a DsSurveyRow by hand.
DsSurveyRow rowOf(const QString& label, DsSurveyKind kind, std::optional<double> net, long long id,
                  std::optional<QString> parcel = std::nullopt) {
  return {label, kind, surveyOf(id, kind, std::move(parcel)), net, std::nullopt};
}

// Joins the survey database fixture with the screen fixture, so one test can store surveys, open
// the card over them and read the stored result back. The services it hands out point at this
// object's own fields, which is how a test changes the account, the sync state or the open-job
// registry under a card.
class DsJobCardTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  // The card leaves its open job as it goes, so it goes before the registry.
  ~DsJobCardTest() override { shell.reset(); }

  // The callbacks capture this and read signedIn and userId when they are called, not when the
  // services are made. A test may therefore change either one while a card is open, and the next
  // action sees the new value. It also means no controller may outlive the fixture.
  DsJobCardServices services() {
    DsJobCardServices s;
    s.database = &app;
    s.syncState = &syncState;
    s.openJobs = &openJobs;
    s.signedIn = [this] { return signedIn; };
    s.signedInUserId = [this] { return userId; };
    // Counts the call and finishes at once, without suspending. The captured this lives in the
    // lambda and not in the coroutine, so if a co_await is ever added here, the stored callback
    // has to stay alive until the task ends.
    s.syncNow = [this]() -> QCoro::Task<> {
      ++syncNowCalls;
      co_return;
    };
    // Takes the job's id but only counts the call, so tests can tell whether a job sync was asked
    // for, not which job it was for.
    s.syncJob = [this](long long) -> QCoro::Task<> {
      ++syncJobCalls;
      co_return;
    };
    // The real pages, on the test's database.
    s.surveyPage = [this](long long surveyId, long long jobId, const QString& title) -> QWidget* {
      // The survey page works on the same database and the same open-job registry as the card, so
      // what it stores is there for the card to show on return.
      auto* controller = new DsSurveyController(surveyId, jobId, app, nullptr, uuidSource(), labelSource(), openJobs);
      return new DsSurveyScreen(surveyId, jobId, title, controller, [this] { return signedIn; });
    };
    s.deductionsPage = [this](long long jobId, long long surveyId, const QString& caption) -> QWidget* {
      return new DsDeductionsScreen(
          jobId, surveyId, caption,
          new DsDeductionsController(jobId, surveyId, app, clock, uuidSource(), labelSource()));
    };
    return s;
  }

  // Each call stores a new job, with the same name and client every time. Tests that call it in a
  // loop therefore get separate ids, and surveys or sync errors kept under one job do not reach
  // the next.
  DsJob createJob(DsOperation operation = DsOperation::loading, const QString& vessel = QStringLiteral("MV Star")) {
    return DsJobRepository(app).createJob(
        {QStringLiteral("Star wheat"), vessel, QStringLiteral("Rouen"), QDate(2024, 3, 5), operation},
        QStringLiteral("Grain & Co"), QStringLiteral("R-17"), QStringLiteral("Wheat in bulk"));
  }

  // A survey with every input; draughtOffset moves its displacement.
  void fill(const DsSurvey& survey, double draughtOffset, double ifo = 120.5) {
    // The displacement moves in step with the draughts: at a TPC of 50 t per cm, one metre is 100
    // x 50 = 5000 t. An offset of 1.0 thus gives draughts one metre deeper and a near displacement
    // of 21000, so the survey stays consistent with its own table values.
    surveys().updateFields(survey.id, DbRow({{"draft_fwd_p", 4.50 + draughtOffset},
                                             {"draft_fwd_s", 4.52 + draughtOffset},
                                             {"draft_mid_p", 5.01 + draughtOffset},
                                             {"draft_mid_s", 5.03 + draughtOffset},
                                             {"draft_aft_p", 5.60 + draughtOffset},
                                             {"draft_aft_s", 5.62 + draughtOffset},
                                             {"near_draft", 5.00 + draughtOffset},
                                             {"near_displacement", 16000.0 + 5000.0 * draughtOffset},
                                             {"tpc", 50.0},
                                             {"lcf_mode", QStringLiteral("midships")},
                                             {"lcf_value", -2.5},
                                             {"mtc_plus", 720.0},
                                             {"mtc_minus", 700.0},
                                             {"density_observed", 1.015}}));
    // The fuel total is the only deductible stored, so the survey's whole deduction equals ifo,
    // 120.5 unless the test passes another value.
    deductibles().setTotal(survey.id, DsDeductibleCategory::ifo, ifo);
  }

  // Stores the ship's figures on the job, among them LBP, breadth and lightship, the three the
  // card reports as missing while they are not there. Call it before the controller loads, or load
  // again afterwards.
  void shipData(long long jobId) {
    DsJobDataRepository(app, clock)
        .updateFields(jobId, DbRow({{"lbp", 180.0},
                                    {"breadth", 30.0},
                                    {"lf", -3.0},
                                    {"la", 5.0},
                                    {"lm", -0.5},
                                    {"keel_plate_m", 0.02},
                                    {"lightship", 7800.0},
                                    {"table_density", 1.025}}));
  }

  // The job has to be accepted before load. The check is an EXPECT because an ASSERT returns
  // without a value and so cannot stand in a function that returns the controller.
  std::unique_ptr<DsJobCardController> controllerFor(const DsJob& job) {
    auto c = std::make_unique<DsJobCardController>(services());
    EXPECT_TRUE(c->takeArgument(QVariant::fromValue(job)));
    c->load();
    return c;
  }

  DsJobCardScreen* openCard(const DsJob& job, QSize size = {1000, 800}) {
    RouteTable table = test::pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/particulars"),
                                         QStringLiteral("/coil/job/photos/bucket")});
    table.add(routes::kDraftSurveyJob,
              [this](const RouteContext&) { return new DsJobCardScreen(new DsJobCardController(services())); });
    useRoutes(std::move(table));
    shell->resize(size);
    shell->show();
    // Keeps hold of what the route returns when it closes; the reload test reads the card's
    // closing value from here.
    result = test::collect(nav().pushNamed(routes::kDraftSurveyJob, QVariant::fromValue(job)));
    test::processEvents();
    card = qobject_cast<DsJobCardScreen*>(nav().currentRoute()->widget());
    return card;
  }

  // Asks the navigator anew each time. An open sheet is a route of its own, so while one is up
  // this gives the sheet and not the page under it.
  QString topRouteName() const { return nav().currentRoute()->name(); }

  // Uses isVisibleTo(card) so that a label counts when nothing inside the card hides it, even if
  // the card itself is covered or not on screen. Labels hidden within the card are left out.
  QStringList rowTexts(const char* name) const {
    QStringList texts;
    for (QLabel* label : card->findChildren<QLabel*>(QString::fromLatin1(name)))
      if (label->isVisibleTo(card)) texts << label->text();
    return texts;
  }

  SyncState syncState;
  // Destroyed before the inherited members, since members of a derived class go first. The shell
  // is inherited and holds the card, which still needs this registry when it closes; hence the
  // explicit reset of the shell in the destructor.
  OpenJobs openJobs;
  // Separate from userId: this one decides whether editing actions ask for the sign-in, while
  // userId is compared with the job's owner for sync. A test that needs a fully signed-out user
  // sets both.
  bool signedIn = true;
  std::optional<long long> userId = 7;
  int syncNowCalls = 0;
  int syncJobCalls = 0;
  std::shared_ptr<test::PendingResult> result;
  // Set by openCard and not owned here. It points at a page of the navigator, so it must not be
  // used after that route has closed.
  DsJobCardScreen* card = nullptr;
};

// Nothing is stored for the surveys, yet the card has two rows: Initial and Final are there from
// the start, each with an empty survey until it is created.
TEST_F(DsJobCardTest, AJobWithoutSurveysShowsInitialAndFinalWithoutFigures) {
  const DsJob job = createJob();
  auto c = controllerFor(job);
  ASSERT_EQ(c->rows().size(), 2u);
  EXPECT_EQ(c->rows()[0].label, QStringLiteral("Initial"));
  EXPECT_EQ(c->rows()[1].label, QStringLiteral("Final"));
  for (const DsSurveyRow& row : c->rows()) {
    EXPECT_FALSE(row.survey);
    EXPECT_EQ(DsJobCardController::netText(row), QStringLiteral("No data"));
    EXPECT_EQ(DsJobCardController::deductionsText(row), QStringLiteral("—"));
  }
  EXPECT_FALSE(c->cargoSummary());
  EXPECT_TRUE(c->scopeOptions().empty());
  // With no interim stored yet, the new one takes number 1. The call returns the survey together
  // with its title, which is what a caller needs to open the survey page.
  const auto [interim, title] = c->addInterim();
  EXPECT_EQ(title, QStringLiteral("Interim 1"));
  EXPECT_EQ(interim.kind, DsSurveyKind::intermediate);
}

// Covers the whole path from stored inputs to the card's texts: one complete initial survey, one
// complete interim, one interim with nothing but a label, and no final. Rows come out as Initial,
// Interim 1, Interim 2, Final.
TEST_F(DsJobCardTest, LoadNumbersInterimsAndWorksOutNetsAndDeductions) {
  const DsJob job = createJob();
  shipData(job.id);
  fill(surveys().ensurePinnedSurvey(job.id, DsSurveyKind::initial), 0.0);
  fill(surveys().addInterim(job.id), 1.0);
  const DsSurvey second = surveys().addInterim(job.id);  // no inputs, no deductions
  // The spaces around the label are deliberate: the title must show it trimmed, as "Interim 2 —
  // Parcel B".
  surveys().updateFields(second.id, DbRow({{"parcel_label", QStringLiteral(" Parcel B ")}}));
  auto c = controllerFor(job);
  ASSERT_EQ(c->rows().size(), 4u);
  EXPECT_EQ(c->rows()[1].label, QStringLiteral("Interim 1"));
  EXPECT_EQ(c->rows()[2].label, QStringLiteral("Interim 2"));
  EXPECT_EQ(c->rowTitle(c->rows()[2]), QStringLiteral("Interim 2 — Parcel B"));
  EXPECT_TRUE(c->rows()[0].net);
  EXPECT_TRUE(c->rows()[1].net);
  EXPECT_TRUE(DsJobCardController::netText(c->rows()[0]).startsWith(QStringLiteral("Net ")));
  // The figure is the single fuel total from fill, 120.5, written with three decimals.
  EXPECT_EQ(DsJobCardController::deductionsText(c->rows()[0]), QStringLiteral("120.500 mt"));
  EXPECT_EQ(DsJobCardController::netText(c->rows()[2]), QStringLiteral("No data"));
  EXPECT_EQ(DsJobCardController::deductionsText(c->rows()[2]), QStringLiteral("—"));
  EXPECT_FALSE(c->rows()[3].survey);
  // Two surveys with a net: a summary with one leg.
  const auto summary = c->cargoSummary();
  ASSERT_TRUE(summary);
  // The last survey with a net is Interim 1, so the summary stops there. Without a net for the
  // final survey there is no overall cargo result, even though the leg between the first two
  // surveys can be shown.
  EXPECT_FALSE(summary->reachesFinal);
  EXPECT_FALSE(c->cargoResult());
}

// One controller is loaded twice. The second load has to read the ship's figures again, so the
// subtitle changes from the list of missing items to its normal wording.
TEST_F(DsJobCardTest, MissingRequiredData) {
  const DsJob job = createJob();
  auto c = controllerFor(job);
  EXPECT_EQ(c->requiredDataSubtitle(), QStringLiteral("Missing: LBP, Breadth, Lightship"));
  shipData(job.id);
  c->load();
  EXPECT_TRUE(c->missingRequired().isEmpty());
  EXPECT_EQ(c->requiredDataSubtitle(), QStringLiteral("LBP, lightship, density basis"));
}

TEST_F(DsJobCardTest, OpenJobIsEnteredOnceAndLeftOnce) {
  const DsJob job = createJob();
  {
    // An argument that is not a job is refused and leaves no trace: the controller has no job id
    // and the registry holds nothing, so its destructor has nothing to leave.
    DsJobCardController other(services());
    EXPECT_FALSE(other.takeArgument(QVariant(QStringLiteral("not a job"))));
    EXPECT_FALSE(openJobs.isOpen(job.id));
    EXPECT_FALSE(other.openJobId());
  }
  {
    auto c = controllerFor(job);
    // A second takeArgument is refused even for the same job. If it were accepted, the job would
    // be entered twice and one leave would not free it.
    EXPECT_FALSE(c->takeArgument(QVariant::fromValue(job)));
    EXPECT_TRUE(openJobs.isOpen(job.id));
    // Leaves the registry early, before the controller is destroyed, and reports true because
    // there was a registration to give up. The destructor must then not leave again, which the
    // other editor entered below brings to light.
    EXPECT_TRUE(c->releaseForReload());
    EXPECT_FALSE(openJobs.isOpen(job.id));
    // The registration is gone: a second reload does nothing.
    EXPECT_FALSE(c->releaseForReload());
    openJobs.enter(job.id);  // another editor
  }
  // The card's own leave did not happen twice: the other editor still holds it.
  EXPECT_TRUE(openJobs.isOpen(job.id));
}

// Sync is allowed only when the phase permits it, the job has an owner and that owner is the
// signed-in user. Each refused case breaks one of these conditions, apart from the signed-out
// case, which changes both the phase and the user.
TEST_F(DsJobCardTest, SyncNowNeedsSyncOnAndTheSignedInOwner) {
  const struct {
    const char* name;
    SyncPhase phase;
    std::optional<long long> owner;
    std::optional<long long> user;
    bool allowed;
  } cases[] = {
      {"owner signed in", SyncPhase::idle, 7, 7, true},
      {"sync switched off", SyncPhase::disabled, 7, 7, false},
      {"no owner", SyncPhase::idle, std::nullopt, 7, false},
      {"another account", SyncPhase::idle, 8, 7, false},
      {"signed out", SyncPhase::signedOut, 7, std::nullopt, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    DsJob job = createJob();
    // The owner is set on this copy alone, not in the stored job, so the permission is worked out
    // from the job handed to the controller.
    job.ownerUserId = k.owner;
    syncState.setPhase(k.phase);
    userId = k.user;
    auto c = controllerFor(job);
    EXPECT_EQ(c->canSyncNow(), k.allowed);
    // The counter belongs to the fixture and runs on through the loop, so it is reset for each
    // case. Pulling to refresh must ask for a job sync exactly when canSyncNow is true, and
    // otherwise end quietly.
    syncJobCalls = 0;
    test::awaitTask(c->pullToRefresh());
    EXPECT_EQ(syncJobCalls, k.allowed ? 1 : 0);
  }
}

TEST_F(DsJobCardTest, SyncNowOutcomes) {
  const struct {
    const char* name;
    SyncPhase phase;
    // An error can reach the card in two ways: recordError puts it in the live sync state,
    // storedError in the job's database row. Both must give the same sentence for the same code.
    std::optional<QString> recordError;
    std::optional<QString> storedError;
    QString notice;
  } cases[] = {
      {"offline", SyncPhase::offline, std::nullopt, std::nullopt, QStringLiteral("Offline — will sync when connected")},
      {"signed out", SyncPhase::signedOut, std::nullopt, std::nullopt, QStringLiteral("Sign in to sync")},
      {"clean", SyncPhase::idle, std::nullopt, std::nullopt, QStringLiteral("Synced")},
      {"too large", SyncPhase::idle, QStringLiteral("too_large"), std::nullopt,
       QStringLiteral("This job is too big to sync (over 30 MB of photos).")},
      {"stored code", SyncPhase::idle, std::nullopt, QStringLiteral("too_large"),
       QStringLiteral("This job is too big to sync (over 30 MB of photos).")},
      {"code without a sentence", SyncPhase::idle, QStringLiteral("something_new"), std::nullopt,
       QStringLiteral("This job did not sync")},
  };
  for (const auto& k : cases) {
    // Every case has its own job, and errors are recorded by job id, so an error from one case
    // cannot show up in the next although syncState is shared.
    SCOPED_TRACE(k.name);
    const DsJob job = createJob();
    if (k.storedError)
      db().execute(QStringLiteral("UPDATE jobs SET cloud_error = ? WHERE id = ?"), {*k.storedError, job.id});
    if (k.recordError) syncState.recordError(job.id, *k.recordError);
    syncState.setPhase(k.phase);
    // Made after the stored error is written, so that load finds it in the job's row.
    auto c = controllerFor(job);
    syncNowCalls = 0;
    EXPECT_EQ(test::awaitTask(c->syncNow()), k.notice);
    // The sync is started once in every case, also when offline or signed out. Those phases change
    // the notice, not whether syncNow is called.
    EXPECT_EQ(syncNowCalls, 1);
  }
}

// Scopes and reasons.

class DsScopeOptionsTest : public DsJobCardTest {
 protected:
  // Passes the rows straight to applyLoad and skips load, so a test sets the nets itself and needs
  // no draughts. The job has no ship data, which leaves gaps in the scopes. Only the job's
  // operation still comes from the stored job.
  std::unique_ptr<DsJobCardController> withRows(DsOperation operation, std::vector<DsSurveyRow> rows) {
    const DsJob job = createJob(operation);
    auto c = std::make_unique<DsJobCardController>(services());
    c->takeArgument(QVariant::fromValue(job));
    c->applyLoad(std::nullopt, std::nullopt, std::move(rows), {}, {});
    return c;
  }
};

// The nets are 500, 800 and none. Leg 1 is 800 - 500 = 300. The cumulative entry also runs from
// Initial to Interim 1, so it shows the same 300. Leg 2 and the full certificate need the final
// net, so both read as pending while still being offered.
TEST_F(DsScopeOptionsTest, InitialInterimAndFinalGiveFiveEntriesInOrder) {
  auto c = withRows(DsOperation::loading, {rowOf("Initial", DsSurveyKind::initial, 500.0, 1),
                                           rowOf("Interim 1", DsSurveyKind::intermediate, 800.0, 2),
                                           rowOf("Final", DsSurveyKind::finalSurvey, std::nullopt, 3)});
  const auto options = c->scopeOptions();
  QStringList titles;
  for (const auto& o : options) titles << o.title;
  EXPECT_EQ(titles,
            QStringList({"Initial Survey Report", "Leg 1: Initial -> Interim 1", "Cumulative: Initial -> Interim 1",
                         "Leg 2: Interim 1 -> Final", "Full Survey Certificate"}));
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[0].subtitle, QStringLiteral("Net 500.000 mt"));
  EXPECT_EQ(options[1].subtitle, QStringLiteral("300.000 mt"));
  EXPECT_EQ(options[2].subtitle, options[1].subtitle);
  EXPECT_EQ(options[3].subtitle, QStringLiteral("Tonnage pending"));
  EXPECT_EQ(options[4].subtitle, QStringLiteral("Cargo figure pending"));
  // Leg 1 and the cumulative entry show the same tonnage here, so the type held in the scope is
  // what tells them apart.
  EXPECT_TRUE(std::holds_alternative<DsCumulativeScope>(options[2].scope));
  EXPECT_FALSE(options[0].gaps.isEmpty());  // no ship data: the rules name what is missing
}

// The same nets as in the loading test, but cargo leaving the ship counts the other way: 500 - 800
// = -300. The net rose during a discharge, so the figure is shown as negative and not made
// positive. With no final row there is no second leg and no full certificate, which leaves three
// entries.
TEST_F(DsScopeOptionsTest, DischargeFiguresAreSignedTheOtherWay) {
  auto c = withRows(DsOperation::discharge, {rowOf("Initial", DsSurveyKind::initial, 500.0, 1),
                                             rowOf("Interim 1", DsSurveyKind::intermediate, 800.0, 2)});
  const auto options = c->scopeOptions();
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1].subtitle, QStringLiteral("-300.000 mt"));
}

// An initial row with no survey behind it cannot start a leg. The initial report, the cumulative
// entry and the full certificate depend on it and drop out, and numbering starts at the first pair
// of surveys that exist.
TEST_F(DsScopeOptionsTest, WithoutInitialSurveyLegsStartAtTheFirstInterim) {
  DsSurveyRow initial{QStringLiteral("Initial"), DsSurveyKind::initial, std::nullopt, std::nullopt, std::nullopt};
  auto c = withRows(DsOperation::loading,
                    {initial, rowOf("Interim 1", DsSurveyKind::intermediate, std::nullopt, 2),
                     rowOf("Interim 2", DsSurveyKind::intermediate, std::nullopt, 3, QStringLiteral(" Parcel B ")),
                     rowOf("Final", DsSurveyKind::finalSurvey, std::nullopt, 4)});
  const auto options = c->scopeOptions();
  QStringList titles;
  for (const auto& o : options) titles << o.title;
  EXPECT_EQ(titles, QStringList({"Leg 1: Interim 1 -> Interim 2", "Leg 2: Interim 2 -> Final"}));
  // The parcel shown is that of the survey the leg ends at. Interim 2 closes leg 1, so its trimmed
  // label appears there. Leg 2 starts at Interim 2 but ends at Final, which has no label, so the
  // pending text stands.
  EXPECT_EQ(options[0].subtitle, QStringLiteral("Parcel B"));
  EXPECT_EQ(options[1].subtitle, QStringLiteral("Tonnage pending"));
}

// The text before the colon names the survey. Groups keep the order in which they first appear and
// collect later items, so the two Initial entries join although others stand between them. An item
// without a survey, such as LBP, goes to the "Missing" part at the end.
TEST_F(DsScopeOptionsTest, ReasonGroupsItemsPerSurvey) {
  EXPECT_EQ(DsJobCardController::reasonFrom({"Initial: Draughts", "LBP", "Final: TPC", "Initial: MTC"}),
            QStringLiteral("Initial incomplete: Draughts, MTC · Final incomplete: TPC · Missing: LBP"));
  // A group shows three items at most and counts the rest: five items give A, B, C and 5 - 3 = 2
  // more.
  EXPECT_EQ(DsJobCardController::reasonFrom({"Final: A", "Final: B", "Final: C", "Final: D", "Final: E"}),
            QStringLiteral("Final incomplete: A, B, C +2 more"));
  EXPECT_EQ(DsJobCardController::reasonFrom({"Lightship"}), QStringLiteral("Missing: Lightship"));
}

// The screen.

TEST_F(DsJobCardTest, CardShowsRowsAndOpensTheFirstInterim) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  EXPECT_EQ(rowTexts("surveyTitleLabel"), QStringList({"Initial", "Final"}));
  EXPECT_EQ(rowTexts("surveyNetLabel"), QStringList({"No data", "No data"}));
  EXPECT_EQ(rowTexts("surveyDeductionsLabel"), QStringList({"—", "—"}));
  // The summary widget exists from the start and is only hidden, so the test checks its visibility
  // and not whether it can be found.
  EXPECT_FALSE(card->findChild<QWidget*>(QStringLiteral("cargoSummaryWidget"))->isVisibleTo(card));
  EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("particularsTile")));
  auto* subtitle = card->findChild<QWidget*>(QStringLiteral("requiredDataTile"))
                       ->findChild<QLabel*>(QStringLiteral("tileSubtitleLabel"));
  EXPECT_EQ(subtitle->text(), QStringLiteral("Missing: LBP, Breadth, Lightship"));
  EXPECT_TRUE(subtitle->property("error").toBool());
  // Drawn in the error colour, also after the style sheet polished it again.
  subtitle->style()->unpolish(subtitle);
  subtitle->style()->polish(subtitle);
  EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), colors().error);
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("addInterimButton")), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(topRouteName(), QStringLiteral("/draft-survey/survey"));
  // One click stored exactly one interim. The initial and final rows on the card are not in the
  // database yet, so they do not count.
  EXPECT_EQ(surveys().surveysForJob(job.id).size(), 1u);
  nav().pop();
  test::processEvents();
  // The card has to read its surveys again when the survey page closes, or the new interim would
  // not appear between the two fixed rows.
  EXPECT_EQ(rowTexts("surveyTitleLabel"), QStringList({"Initial", "Interim 1", "Final"}));
}

TEST_F(DsJobCardTest, TappingTheInitialRowCreatesItFirst) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  auto rows = card->findChildren<PressableRow*>(QStringLiteral("surveyRowOpenRow"));
  ASSERT_EQ(rows.size(), 2);
  // The row has no stored survey, and the survey page needs an id, so the card must create the
  // survey before it opens the page.
  QTest::mouseClick(rows[0], Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(topRouteName(), QStringLiteral("/draft-survey/survey"));
  ASSERT_EQ(surveys().surveysForJob(job.id).size(), 1u);
  EXPECT_EQ(surveys().surveysForJob(job.id)[0].kind, DsSurveyKind::initial);
}

TEST_F(DsJobCardTest, SignedOutActionsOpenSignInButDeletingWorks) {
  const DsJob job = createJob();
  const DsSurvey interim = surveys().addInterim(job.id);
  signedIn = false;
  ASSERT_TRUE(openCard(job));
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("addInterimButton")), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(topRouteName(), QStringLiteral("/login"));
  nav().pop();
  test::processEvents();
  EXPECT_EQ(surveys().surveysForJob(job.id).size(), 1u);
  // Deleting the interim through its actions sheet needs no account.
  nav().queueDialogAnswer(static_cast<int>(DsSurveyAction::deleteSurvey));
  // Answers are used in the order they were queued: the first picks the action in the sheet, this
  // one confirms the deletion.
  nav().queueDialogAnswer(true);
  // Index 1 is the interim, between Initial at 0 and Final at 2.
  test::awaitTask(card->showSurveyActions(1));
  test::processEvents();
  EXPECT_FALSE(surveys().surveyById(interim.id));
  EXPECT_EQ(rowTexts("surveyTitleLabel"), QStringList({"Initial", "Final"}));
}

TEST_F(DsJobCardTest, FinalRowWithoutSurveyOffersOnlyADisabledEntry) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  auto rows = card->findChildren<PressableRow*>(QStringLiteral("surveyRowOpenRow"));
  ASSERT_EQ(rows.size(), 2);
  // Fires the long press directly, so the test does not have to hold the mouse down for the real
  // delay. The sheet it opens is a route, found as the current one.
  rows[1]->findChild<LongPress*>()->trigger();
  test::processEvents();
  QWidget* sheet = nav().currentRoute()->widget();
  ASSERT_EQ(sheet->objectName(), QStringLiteral("surveyActionsSheet"));
  auto* entry = sheet->findChild<QWidget*>(QStringLiteral("openFirstTile"));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->isEnabled());
  // With no survey there is nothing to copy, so this entry is left out altogether, while the
  // disabled one stays as a hint.
  EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("copyAsInterimTile")));
  nav().pop();
  test::processEvents();
}

TEST_F(DsJobCardTest, CancelledCompleteAndDeleteChangeNothing) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  nav().queueDialogAnswer(false);
  test::awaitTask(card->markComplete());
  nav().queueDialogAnswer(false);
  test::awaitTask(card->deleteJob());
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  // Cancelling must leave both the stored job and the open card as they were. The same job is then
  // completed with a confirming answer, which shows that the unchanged state came from the answer
  // and not from an action that does nothing.
  EXPECT_EQ(DsJobRepository(app).jobById(job.id)->completedAt, std::nullopt);
  nav().queueDialogAnswer(true);
  test::awaitTask(card->markComplete());
  EXPECT_NE(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_TRUE(DsJobRepository(app).jobById(job.id)->completedAt);
}

TEST_F(DsJobCardTest, ACompleteOrDeleteThatIsNotStoredKeepsTheCardAndSaysSo) {
  env.expectUncaughtErrors();  // the crash log records each failure
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  // SQLite now refuses writes on this connection but still reads. The card can go on showing the
  // job while completing or deleting it fails, which is just the situation under test.
  app.database().execute(QStringLiteral("PRAGMA query_only = ON"));
  nav().queueDialogAnswer(true);
  test::awaitTask(card->markComplete());
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the database is read-only."));
  nav().queueDialogAnswer(true);
  test::awaitTask(card->deleteJob());
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't delete the job — the database is read-only."));
  // Writes are allowed again before the final checks. The job must still exist and be open, so
  // neither action may have stored a part of its change.
  app.database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  ASSERT_TRUE(DsJobRepository(app).jobById(job.id));
  EXPECT_EQ(DsJobRepository(app).jobById(job.id)->completedAt, std::nullopt);
  EXPECT_EQ(env.uncaughtErrors().size(), 2);
}

TEST_F(DsJobCardTest, ASurveyThatCannotBeMadeKeepsTheCardAndSaysSo) {
  env.expectUncaughtErrors();  // the crash log records each failure
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  app.database().execute(QStringLiteral("PRAGMA query_only = ON"));
  auto rows = card->findChildren<PressableRow*>(QStringLiteral("surveyRowOpenRow"));
  ASSERT_EQ(rows.size(), 2);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the database is read-only."));
  // Both failures give the same sentence. Without hiding the first notice, the check after the
  // second click could pass on the old text.
  hideNotice(card);
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("addInterimButton")), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the database is read-only."));
  app.database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  // Neither click may leave a survey behind; the two recorded errors belong to the row click and
  // the add button.
  EXPECT_TRUE(surveys().surveysForJob(job.id).empty());
  EXPECT_EQ(env.uncaughtErrors().size(), 2);
}

TEST_F(DsJobCardTest, ReloadFromTheBannerClosesTheCardOnce) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  auto* banners = card->findChild<DsSyncBanners*>();
  ASSERT_TRUE(banners);
  EXPECT_FALSE(banners->isBannerShown());
  // The banner must appear straight from the sync state's signal: no events are processed between
  // this call and the check.
  syncState.queueUpdate({job.id, QStringLiteral("Office PC")});
  EXPECT_TRUE(banners->isBannerShown());
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("syncBannerLabel"))->text(),
            QStringLiteral("Updated on Office PC — reload to see the changes"));
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("laterButton")), Qt::LeftButton);
  EXPECT_FALSE(banners->isBannerShown());
  // "Later" puts off only the update it was shown for. A further update to the same job brings the
  // banner back.
  syncState.queueUpdate({job.id, QStringLiteral("Tablet")});
  EXPECT_TRUE(banners->isBannerShown());
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("reloadButton")), Qt::LeftButton);
  test::processEvents();
  // Reloading gives up the job before the card closes, and the route returns a marker by which the
  // page that opened the card can tell a reload from a plain way back.
  EXPECT_FALSE(openJobs.isOpen(job.id));
  ASSERT_TRUE(result->done);
  EXPECT_EQ(result->value.toString(), QStringLiteral("ds-job-card-reload"));
}

TEST_F(DsJobCardTest, WideFromExactly700) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job, {1000, 700}));
  auto* scroll = card->findChild<QAbstractScrollArea*>(QStringLiteral("dsJobCardScrollArea"));
  // The width decision is tested against the scroll area's viewport, which is narrower than the
  // card by margins and any scroll bar. If the card were 1000 wide and the viewport 980, chrome
  // would be 20 and the shell would be set to 720 to get a viewport of exactly 700.
  const int chrome = card->width() - scroll->viewport()->width();
  shell->resize(700 + chrome, 700);
  test::processEvents();
  EXPECT_EQ(scroll->viewport()->width(), 700);
  EXPECT_TRUE(card->isWide());
  // One pixel less must switch to the narrow layout, so 700 itself belongs to the wide one. The
  // column is then held to 640 at most, although 699 would be available.
  shell->resize(699 + chrome, 700);
  test::processEvents();
  EXPECT_FALSE(card->isWide());
  EXPECT_LE(card->findChild<QWidget*>(QStringLiteral("dsJobCardColumnWidget"))->width(), 640);
}

TEST_F(DsJobCardTest, SyncNowInTheMenuOnlyForTheOwner) {
  DsJob job = createJob();
  // The user is 7 and the phase allows sync, so the different owner alone must hide the entry. The
  // action still exists in the menu; it is just not visible.
  job.ownerUserId = 8;
  syncState.setPhase(SyncPhase::idle);
  ASSERT_TRUE(openCard(job));
  auto* menu = card->findChild<QMenu*>(QStringLiteral("jobCardMenu"));
  QAction* sync = menu->findChild<QAction*>(QStringLiteral("sync"));
  ASSERT_TRUE(sync);
  EXPECT_FALSE(sync->isVisible());
  QStringList entries;
  for (QAction* a : menu->actions())
    if (a->isVisible()) entries << a->text();
  EXPECT_EQ(entries, QStringList({"Edit Job", "Mark Job Complete", "Export Job", "Delete Job"}));
}

// "Delete job?" opened from the job menu and answered "Cancel" (or Escape)
// gives the keyboard back to the menu's button, whether the menu was opened
// with a click or from the keyboard: a later Enter opens the menu again and
// never leaves the job through the back button.
TEST_F(DsJobCardTest, ACancelledDeleteFromTheMenuGivesTheKeyboardBackToTheMenuButton) {
  const DsJob job = createJob();
  ASSERT_TRUE(openCard(job));
  // Qt reports a focus widget only for the active window, so without this the focus checks below
  // would find nothing.
  test::activeWindowOf(shell.get());
  auto* button = card->findChild<QToolButton*>(QStringLiteral("jobMenuToolButton"));
  auto* menu = card->findChild<QMenu*>(QStringLiteral("jobCardMenu"));
  QAction* remove = menu->findChild<QAction*>(QStringLiteral("delete"));
  ASSERT_TRUE(button && menu && remove);
  // Only for the failure message: it tells a focus on the wrong widget apart from a window that is
  // not active, which otherwise look alike.
  const auto focusName = [this] {
    return (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing") +
           " active=" +
           (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none") +
           " shellfocus=" +
           (shell->window()->focusWidget() ? shell->window()->focusWidget()->objectName().toStdString() : "none");
  };
  const struct {
    const char* how;
    bool click;
    test::ConfirmAnswer answer;
  } cases[] = {{"clicked, Cancel", true, test::ConfirmAnswer::Cancel},
               {"clicked, dismissed", true, test::ConfirmAnswer::Dismiss},
               {"from the keyboard, Cancel", false, test::ConfirmAnswer::Cancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The keyboard starts on the back button, the page's first control.
    card->findChild<QToolButton*>(QStringLiteral("backButton"))->setFocus(Qt::TabFocusReason);
    if (c.click) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      button->setFocus(Qt::TabFocusReason);
      test::pressOnWindow(shell.get(), Qt::Key_Return);
    }
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    // Clicks the place where the entry is drawn instead of triggering the action, so the menu
    // closes as it does for a user and its own handing back of the focus takes part in the test.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job ") + job.name + QStringLiteral("?"),
                               QStringLiteral("This deletes the job with all its surveys, deductions, and photos. "
                                              "This cannot be undone."),
                               QStringLiteral("Delete")},
                              c.answer));
    // The window system gives the page the keyboard back.
    test::activeWindowOf(shell.get());
    // The focus may return a little later, once the window is active again, so the test waits for
    // it. The back button had the focus before the menu was opened, so a focus restored to that
    // earlier place would fail here.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == button; })) << focusName();
    EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  }
  // Enter now opens the menu again; the job stays open.
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
  menu->close();
  test::processEvents();
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_TRUE(DsJobRepository(app).jobById(job.id));
}

// Back on the card from a survey, by each of the back actions: the focus is
// on the survey's row, not on "Add Interim Survey" below the rows, and Enter
// opens the same survey again without adding one.
TEST_F(DsJobCardTest, BackFromASurveyTheFocusIsOnItsRowAndEnterReopensItAddingNone) {
  enum class Back { Escape, AltLeft, MouseBack };
  for (const Back back : {Back::Escape, Back::AltLeft, Back::MouseBack}) {
    SCOPED_TRACE(static_cast<int>(back));
    // A new job for each way back, so each round starts with exactly one interim and the count
    // taken below stays comparable.
    const DsJob job = createJob();
    surveys().addInterim(job.id);
    ASSERT_TRUE(openCard(job));
    test::activeWindowOf(shell.get());
    // Looks the row up again on every call. The card may build its rows anew after a survey
    // closes, so a pointer kept from before could refer to a widget that is gone.
    const auto openRow = [this](const QString& label) -> QWidget* {
      for (auto* frame : card->findChildren<QWidget*>(QStringLiteral("surveyRowCardFrame"))) {
        if (frame->isVisible() && frame->property("label").toString() == label)
          return frame->findChild<QWidget*>(QStringLiteral("surveyRowOpenRow"));
      }
      return nullptr;
    };
    const std::size_t made = surveys().surveysForJob(job.id).size();
    openRow(QStringLiteral("Interim 1"))->setFocus(Qt::TabFocusReason);
    test::pressOnWindow(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return topRouteName() == QStringLiteral("/draft-survey/survey"); }));
    switch (back) {
      case Back::Escape: test::pressOnWindow(shell.get(), Qt::Key_Escape); break;
      case Back::AltLeft: test::pressOnWindow(shell.get(), Qt::Key_Left, Qt::AltModifier); break;
      case Back::MouseBack: QTest::mouseClick(nav().currentRoute()->widget(), Qt::BackButton); break;
    }
    // Compares the page itself and not only its route name: it has to be the same card that was
    // left, not a new one.
    ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->widget() == card; }));
    test::processEvents();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == openRow(QStringLiteral("Interim 1")); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    test::pressOnWindow(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return topRouteName() == QStringLiteral("/draft-survey/survey"); }));
    EXPECT_EQ(surveys().surveysForJob(job.id).size(), made) << "no interim was added";
    // The unchanged count shows that nothing was added; the title shows that Enter opened the
    // interim and not one of the fixed rows.
    EXPECT_EQ(nav().currentRoute()->widget()->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
              QStringLiteral("Interim 1"));
    nav().popUntil(QStringLiteral("/"));
    test::processEvents();
  }
}

// Back on the card from a survey's deductions and from the particulars: the
// entry that opened them has the focus and is in view, however far down the
// card it stands.
TEST_F(DsJobCardTest, BackFromDeductionsOrParticularsTheirEntryHasTheFocusInView) {
  const DsJob job = createJob();
  // Six interims in a window 520 high push the last rows out of view, so the entry can only pass
  // the visibility check if the card has scrolled to it.
  for (int i = 0; i < 6; ++i) surveys().addInterim(job.id);
  const struct {
    const char* frameLabel;  // the survey row's label, or none: the particulars entry
    const char* entry;
    const char* route;
  } cases[] = {
      {"Interim 6", "surveyRowDeductionsRow", "/draft-survey/deductions"},
      {nullptr, "particularsTile", "/particulars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(openCard(job, {1000, 520}));
    test::activeWindowOf(shell.get());
    // Every survey row has a deductions entry with the same object name. The search therefore
    // climbs from each one to its row's frame and compares the label. Without a frame label the
    // first visible match is taken, which is enough for the single particulars entry.
    const auto entry = [&]() -> QWidget* {
      for (auto* w : card->findChildren<QWidget*>(QLatin1String(c.entry))) {
        if (!w->isVisible()) continue;
        if (!c.frameLabel) return w;
        QWidget* frame = w->parentWidget();
        while (frame && frame->objectName() != QStringLiteral("surveyRowCardFrame")) frame = frame->parentWidget();
        if (frame && frame->property("label").toString() == QLatin1String(c.frameLabel)) return w;
      }
      return nullptr;
    };
    ASSERT_TRUE(entry());
    entry()->setFocus(Qt::TabFocusReason);
    test::pressOnWindow(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return topRouteName() == QLatin1String(c.route); }));
    test::pressOnWindow(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->widget() == card; }));
    test::processEvents();
    ASSERT_TRUE(test::waitUntil([&] { return entry() && QApplication::focusWidget() == entry(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // Having the focus is not enough: the whole entry must lie inside the visible area, so that
    // the user sees where Enter will act.
    EXPECT_TRUE(test::wholeOnScreen(entry()));
    test::pressOnWindow(shell.get(), Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return topRouteName() == QLatin1String(c.route); }));
    nav().popUntil(QStringLiteral("/"));
    test::processEvents();
  }
}

// "Add Interim Survey" asked for the sign-in: once signed in, the interim is
// added and opened; leaving the sign-in adds nothing.
TEST_F(DsJobCardTest, AnActionThatAskedForTheSignInGoesOnOnceSignedIn) {
  const DsJob job = createJob();
  signedIn = false;
  ASSERT_TRUE(openCard(job));
  auto* add = card->findChild<QPushButton*>(QStringLiteral("addInterimButton"));
  QTest::mouseClick(add, Qt::LeftButton);
  test::processEvents();
  ASSERT_EQ(topRouteName(), QStringLiteral("/login"));
  // Closes the sign-in without a result, as a user who turns back would. The waiting action must
  // end there and store nothing.
  nav().pop();
  test::processEvents();
  EXPECT_EQ(topRouteName(), routes::kDraftSurveyJob);
  EXPECT_TRUE(surveys().surveysForJob(job.id).empty());

  QTest::mouseClick(add, Qt::LeftButton);
  test::processEvents();
  ASSERT_EQ(topRouteName(), QStringLiteral("/login"));
  // Set before the sign-in closes, because the waiting action goes on as soon as the route returns
  // and may ask for the account again.
  signedIn = true;
  nav().pop(QVariant(true));
  ASSERT_TRUE(test::waitUntil([&] { return topRouteName() == QStringLiteral("/draft-survey/survey"); }));
  // The first, abandoned try must not be carried out late, so one sign-in gives one interim and
  // not two.
  ASSERT_EQ(surveys().surveysForJob(job.id).size(), 1u);
  EXPECT_EQ(surveys().surveysForJob(job.id)[0].kind, DsSurveyKind::intermediate);
}

}  // namespace
