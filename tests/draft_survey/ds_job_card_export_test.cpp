// The certificate export from the job card on a real database, documents
// folder and report engine: the refusals, the limit of 50 saved reports, a
// scope the assembly refuses, a failing engine, a full certificate saved and
// copied, and the past reports sheet; plus screenshots of the card, the scope
// chooser and the progress dialog when TW_SCREENSHOT_DIR is set.

#include "core/async/tasks.h"
#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/jobs/uuid_generator.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_state.h"
#include "core/utils/app_paths.h"
#include "ds_survey_data_fixture.h"
#include "fake_platform.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_job_card_controller.h"
#include "modules/draft_survey/screens/ds_job_card_screen.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/status_progress_dialog.h"
#include "shell/pressable_row.h"
#include "status_progress_recorder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <stdexcept>

using namespace tw;

namespace {

// Joins the survey database of one base with the window and navigation of the other, and adds the
// services the job card needs. A test seeds a job and its surveys, opens the card, then exports
// through a tile or by calling the screen directly, and checks the notice, the open dialogs and
// the saved report rows.
class DsJobCardExportTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  // The window belongs to a base class and would outlive the members below. The screens in it hold
  // pointers to those members, so it is destroyed here, while they still exist.
  ~DsJobCardExportTest() override { shell.reset(); }

  // Gives every test a named company, so that an export is not held up by the company prompt; the
  // limit test clears it again on purpose.
  void SetUp() override {
    CompanyConfig profile;
    profile.companyName = QStringLiteral("Tidewater Surveys");
    test::awaitTask(company.save(profile));
  }

  // The job is made first and its ship particulars are written in a second step, so the row is
  // read again at the end: the object from createJob predates those values. Passing a blank vessel
  // gives a job that the export refuses.
  DsJob seedJob(const QString& vessel = QStringLiteral("Ocean Star")) {
    const DsJob job = DsJobRepository(app).createJob(
        {QStringLiteral("Ocean Star wheat"), vessel, QStringLiteral("Rouen"), QDate(2024, 3, 5), DsOperation::loading},
        QStringLiteral("Grain & Co"), QStringLiteral("TW-2024/17"), QStringLiteral("Wheat in bulk"));
    DsJobDataRepository(app, clock)
        .updateFields(job.id, DbRow({{"lbp", 180.0},
                                     {"breadth", 30.0},
                                     {"lf", -3.0},
                                     {"la", 5.0},
                                     {"lm", -0.5},
                                     {"keel_plate_m", 0.02},
                                     {"table_density", 1.025},
                                     {"lightship", 7800.0},
                                     {"declared_constant", 210.0},
                                     {"bl_quantity", 30300.0},
                                     {"master", QStringLiteral("Capt. A. Nilsen")},
                                     {"chief_officer", QStringLiteral("B. Ortega")},
                                     {"commenced_at", QStringLiteral("2024-03-05T08:30:00")},
                                     {"completed_at", QStringLiteral("2024-03-06T17:45:00")},
                                     {"berthing", QStringLiteral("port_side")}}));
    return *DsJobRepository(app).jobById(job.id);
  }

  // Writes a complete survey with all draughts moved by the same offset in metres. The table
  // displacement moves with them at 5000 t per metre, which is the tpc of 50 over 100 cm: an
  // offset of 2.0 gives near_draft 7.00 and near_displacement 26000. Keep the two in step when
  // changing either.
  void fill(const DsSurvey& survey, double draughtOffset) {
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
                                             {"density_observed", 1.015},
                                             {"seastate", 2LL},
                                             {"surveyed_at", QStringLiteral("2024-03-05T09:10:00")},
                                             {"completed_at", QStringLiteral("2024-03-05T10:05:00")}}));
    // Deductibles are stored apart from the survey's own fields, so they need their own write; the
    // same total goes to each survey.
    deductibles().setTotal(survey.id, DsDeductibleCategory::ifo, 120.5);
  }

  // Initial, one interim and final, all complete.
  void seedSurveys(const DsJob& job) {
    // The offsets rise by 2 m per survey, as they should for a loading job. Tests that need the
    // interim take index 1 of surveysForJob, so it must stay between the other two.
    fill(surveys().ensurePinnedSurvey(job.id, DsSurveyKind::initial), 0.0);
    fill(surveys().addInterim(job.id), 2.0);
    fill(surveys().ensurePinnedSurvey(job.id, DsSurveyKind::finalSurvey), 4.0);
  }

  // Replaces the routes and opens a new card, so it may be called more than once in a test; the
  // card member then points to the latest one. The services passed are the fixture's own members,
  // which lets a test alter them after the card is open.
  DsJobCardScreen* openCard(const DsJob& job, QSize size = {1000, 800}) {
    RouteTable table = test::pagesTable({QStringLiteral("/"), QStringLiteral("/settings/company")});
    table.add(routes::kDraftSurveyJob, [this](const RouteContext&) {
      DsJobCardServices s;
      s.database = &app;
      s.syncState = &syncState;
      s.openJobs = &openJobs;
      s.signedIn = [] { return true; };
      s.signedInUserId = [] { return std::optional<long long>(); };
      s.engine = &engine;
      s.reports = &reports;
      s.company = &company;
      auto* c = new DsJobCardController(s);
      // The sources are set before the screen is built around the controller.
      c->setCertificateSources({&app, &company});
      return new DsJobCardScreen(c);
    });
    useRoutes(std::move(table));
    shell->resize(size);
    shell->show();
    card = open<DsJobCardScreen>(routes::kDraftSurveyJob, QVariant::fromValue(job));
    return card;
  }

  // Adds database rows only; no files are written at these paths, which is enough for the count
  // and the list. The module type must match the one used by saved(), or the rows would not count
  // towards the limit.
  void addSavedReports(long long jobId, int n) {
    for (int i = 0; i < n; ++i) {
      ReportGeneration g;
      g.serverId = UuidGenerator::generate();
      g.jobId = jobId;
      g.moduleType = QStringLiteral("draft_survey");
      g.generatedAt = clock->now();
      g.filePath = QStringLiteral("reports/job_%1/old_%2.docx").arg(jobId).arg(i);
      g.fileBytesSize = 10;
      g.surveyType = QStringLiteral("full");
      reports.create(g);
    }
  }

  int saved(long long jobId) { return reports.countForJob(jobId, QStringLiteral("draft_survey")); }
  test::FakeFileDialogs& dialogs() { return *env.platform().fileDialogs; }
  // Looks a scope up by its title in the card now open, so openCard must come first. A missing
  // title is recorded as a failure and an empty option returned, since a fatal assertion cannot be
  // used in a function that returns a value.
  DsScopeOption option(const QString& title) {
    for (const DsScopeOption& o : card->controller()->scopeOptions())
      if (o.title == title) return o;
    ADD_FAILURE() << "no option " << title.toStdString();
    return {};
  }
  // Events are processed after the click so that the notice or sheet it leads to is there when the
  // test looks for it.
  void clickTile(const char* name) {
    QTest::mouseClick(find<PressableRow>(name), Qt::LeftButton);
    test::processEvents();
  }

  SyncState syncState;
  OpenJobs openJobs;
  // Declared before the engine, which takes a reference to it on construction.
  ReportGenerationsRepository reports{app};
  // Read at each render through the captured fixture, so a test can switch failure on and off
  // without opening the card again.
  bool failRender = false;
  ReportEngine engine{reports, [this](QByteArray bytes, Json values, ReportImages images) {
                        if (failRender) throw std::runtime_error("template broken");
                        return render(std::move(bytes), std::move(values), std::move(images));
                      }};
  CompanyConfigService company;
  DsJobCardScreen* card = nullptr;
};

// Two jobs, each lacking one thing: the first has surveys but a vessel name of three spaces, which
// counts as no name; the second has a vessel but no surveys.
TEST_F(DsJobCardExportTest, RefusedWithoutVesselOrSurveys) {
  const DsJob blank = seedJob(QStringLiteral("   "));
  seedSurveys(blank);
  openCard(blank);
  clickTile("exportCertificateTile");
  EXPECT_EQ(noticeText(), QStringLiteral("Add a vessel name to the job before exporting."));
  // The refusal comes as a notice alone, with no dialog left open over the card.
  EXPECT_EQ(test::topDialog(nav()), nullptr);

  const DsJob empty = seedJob();
  openCard(empty);
  clickTile("exportCertificateTile");
  EXPECT_EQ(noticeText(), QStringLiteral("Record a survey before exporting."));
  EXPECT_EQ(test::topDialog(nav()), nullptr);
}

TEST_F(DsJobCardExportTest, TheChooserListsTheScopesAndBlocksIncompleteOnes) {
  const DsJob job = seedJob();
  seedSurveys(job);
  // The interim loses its draughts: every scope touching it is blocked.
  const DsSurvey interim = surveys().surveysForJob(job.id)[1];
  // A single missing draught reading is enough to make the survey incomplete.
  surveys().updateFields(interim.id, DbRow({{"draft_fwd_p", DbNull{}}}));
  openCard(job);
  clickTile("exportCertificateTile");
  QWidget* sheet = nav().currentRoute()->widget();
  ASSERT_EQ(sheet->objectName(), QStringLiteral("scopeChooserSheet"));
  QStringList titles;
  QList<bool> enabled;
  // The tiles are numbered from 0 without gaps, so the first number not found ends the loop.
  for (int i = 0; auto* tile = sheet->findChild<PressableRow*>(QStringLiteral("scopeOption%1Tile").arg(i)); ++i) {
    titles << tile->findChild<QLabel*>(QStringLiteral("tileTitleLabel"))->text();
    enabled << tile->isEnabled();
  }
  EXPECT_EQ(titles,
            QStringList({"Initial Survey Report", "Leg 1: Initial -> Interim 1", "Cumulative: Initial -> Interim 1",
                         "Leg 2: Interim 1 -> Final", "Full Survey Certificate"}));
  // Both legs and the cumulative scope use the interim and are disabled. The initial report does
  // not touch it, and the full certificate stays on offer in spite of the interim's gap.
  EXPECT_EQ(enabled, QList<bool>({true, false, false, false, true}));
  // A disabled tile shows in its subtitle what is missing.
  const QString reason = sheet->findChild<PressableRow*>(QStringLiteral("scopeOption1Tile"))
                             ->findChild<QLabel*>(QStringLiteral("tileSubtitleLabel"))
                             ->text();
  EXPECT_TRUE(reason.contains(QStringLiteral("incomplete: "))) << reason.toStdString();
  if (!qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) {
    shell->grab().save(QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")) + QStringLiteral("/ds_scope_chooser.png"));
    sheet->grab().save(QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")) + QStringLiteral("/ds_scope_sheet.png"));
  }
  nav().pop();
  test::processEvents();
}

TEST_F(DsJobCardExportTest, FiftySavedReportsOpenTheLimitDialogWithoutTheCompanyPrompt) {
  // Overwrites the profile from SetUp with an empty one. If the company were checked before the
  // limit, its prompt would appear here in place of the limit dialog.
  test::awaitTask(company.save(CompanyConfig{}));
  const DsJob job = seedJob();
  seedSurveys(job);
  addSavedReports(job.id, 50);
  openCard(job);
  // Not awaited, because the export stays suspended until the dialog is answered, and that happens
  // further down in this same function.
  runAndForget(card->exportCertificate(job, option(QStringLiteral("Full Survey Certificate")).scope));
  test::processEvents();
  // Checks the wording and buttons, then confirms, which stands for Manage Reports and leads to
  // the past reports sheet.
  ASSERT_TRUE(expectConfirm(
      {"Report limit reached", "You have 50 saved reports for this job. Delete one or more before exporting again.",
       "Manage Reports", "Cancel", "filled"},
      test::ConfirmAnswer::Confirm));
  test::processEvents();
  QWidget* sheet = nav().currentRoute()->widget();
  ASSERT_EQ(sheet->objectName(), QStringLiteral("pastReportsSheet"));
  // Still 50: the refused export added no report, and opening the sheet removed none.
  EXPECT_EQ(saved(job.id), 50);
  nav().pop();
  test::processEvents();
}

TEST_F(DsJobCardExportTest, AFullCertificateIsSavedCopiedAndListed) {
  const DsJob job = seedJob();
  seedSurveys(job);
  // One below the limit, so this export is the last one allowed and brings the count to exactly
  // 50.
  addSavedReports(job.id, 49);
  openCard(job);
  const QString copy = env.scratchDir() + QStringLiteral("/copy.docx");
  // Queued before the export starts, as the fake save dialog takes its answer from this list.
  dialogs().nextSaveFile.push_back(copy);
  // Must exist before the export begins, or the progress texts would pass unrecorded.
  test::StatusProgressRecorder progress;
  bool done = false;
  // The lambda captures nothing and takes all it needs as parameters: those are kept in the
  // coroutine's frame, whereas captures would go with the temporary lambda once the coroutine is
  // suspended.
  runAndForget([](DsJobCardScreen* s, DsJob j, DsReportScope scope, bool* flag) -> QCoro::Task<> {
    co_await s->exportCertificate(std::move(j), std::move(scope));
    *flag = true;
  }(card, job, option(QStringLiteral("Full Survey Certificate")).scope, &done));
  ASSERT_TRUE(test::waitUntil([&] { return done; }, std::chrono::seconds(30)));
  test::processEvents();
  EXPECT_FALSE(progress.statuses.isEmpty());
  EXPECT_EQ(test::topDialog(nav()), nullptr);
  EXPECT_EQ(noticeText(), QStringLiteral("Certificate exported"));
  EXPECT_EQ(saved(job.id), 50);
  const auto rows = reports.listForJob(job.id, QStringLiteral("draft_survey"));
  // Found by its file name and not by its place in the list; the seeded rows end in old_0.docx to
  // old_48.docx and cannot match.
  const auto newest = std::find_if(rows.begin(), rows.end(), [](const ReportGeneration& g) {
    return g.filePath.endsWith(QStringLiteral("_Draft_Survey_Certificate.docx"));
  });
  ASSERT_NE(newest, rows.end());
  EXPECT_EQ(newest->surveyType, QStringLiteral("full"));
  // The stored path is relative, which is why the documents folder is put in front of it before
  // the file is opened below.
  EXPECT_TRUE(newest->filePath.startsWith(QStringLiteral("reports/job_%1/").arg(job.id)))
      << newest->filePath.toStdString();
  ASSERT_EQ(dialogs().calls.size(), 1);
  EXPECT_EQ(dialogs().calls[0].title, QStringLiteral("Certificate of Draft Survey"));
  QFile original(AppPaths::documentsDir() + QLatin1Char('/') + newest->filePath);
  QFile copied(copy);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  // The copy must equal the saved certificate byte for byte.
  EXPECT_EQ(original.readAll(), copied.readAll());

  clickTile("pastReportsTile");
  auto* list = nav().currentRoute()->widget()->findChild<PastExportsList*>(QStringLiteral("pastExportsList"));
  ASSERT_TRUE(list);
  // The list fills in after the sheet opens; rows() has no value until then, so its size cannot be
  // read at once.
  ASSERT_TRUE(test::waitUntil([&] { return list->rows().has_value(); }, std::chrono::seconds(10)));
  EXPECT_EQ(list->rows()->size(), 50);
  nav().pop();
  test::processEvents();
}

TEST_F(DsJobCardExportTest, AFailedCopyKeepsItsOwnNotice) {
  const DsJob job = seedJob();
  seedSurveys(job);
  openCard(job);
  // The folder does not exist, so the certificate is made and saved but writing the copy fails.
  dialogs().nextSaveFile.push_back(env.scratchDir() + QStringLiteral("/no/such/folder/copy.docx"));
  test::awaitTask(card->exportCertificate(job, option(QStringLiteral("Full Survey Certificate")).scope));
  test::processEvents();
  EXPECT_EQ(test::topDialog(nav()), nullptr);
  ASSERT_TRUE(noticeText());
  // The message about the copy must still be showing at the end, not replaced by the one for a
  // successful export.
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not save the file: "))) << noticeText()->toStdString();
  EXPECT_EQ(saved(job.id), 1) << "the certificate itself stays saved";
}

// Three failures at successive stages: the assembly refuses the scope, the renderer throws, and
// the database rejects the new row. After each one the progress dialog must be gone, the notice
// must give the reason and no report may be counted.
TEST_F(DsJobCardExportTest, FailuresCloseTheProgressDialogAndSayWhy) {
  const DsJob job = seedJob();
  seedSurveys(job);
  const DsSurvey interim = surveys().surveysForJob(job.id)[1];
  surveys().updateFields(interim.id, DbRow({{"draft_fwd_p", DbNull{}}}));
  openCard(job);
  // The chooser would not offer it; the assembly refuses it all the same.
  const DsScopeOption leg = option(QStringLiteral("Leg 1: Initial -> Interim 1"));
  // Makes sure the scope really is incomplete, as the refusal below would otherwise prove nothing.
  ASSERT_FALSE(leg.gaps.isEmpty());
  test::awaitTask(card->exportCertificate(job, leg.scope));
  test::processEvents();
  EXPECT_EQ(test::topDialog(nav()), nullptr);
  ASSERT_TRUE(noticeText());
  // The assembly's refusal reads exactly like the reason built from the option's gaps.
  EXPECT_EQ(*noticeText(), DsJobCardController::reasonFrom(leg.gaps));

  failRender = true;
  // The initial report does not depend on the damaged interim, so it gets past the assembly and
  // reaches the renderer.
  test::awaitTask(card->exportCertificate(job, option(QStringLiteral("Initial Survey Report")).scope));
  test::processEvents();
  EXPECT_EQ(test::topDialog(nav()), nullptr);
  EXPECT_EQ(noticeText(), QStringLiteral("Certificate generation failed: template broken"));
  EXPECT_EQ(saved(job.id), 0);

  // A database refusal is told in the surveyor's words, never with its SQL text.
  failRender = false;
  // The trigger aborts every insert into the reports table, so rendering succeeds and the failure
  // comes only when the report is recorded. Its text is made easy to recognise should it leak into
  // the notice.
  app.database().execute(QStringLiteral(
      "CREATE TRIGGER refuse_report BEFORE INSERT ON report_generations BEGIN SELECT RAISE(ABORT, 'raw sql text'); "
      "END"));
  test::awaitTask(card->exportCertificate(job, option(QStringLiteral("Initial Survey Report")).scope));
  test::processEvents();
  EXPECT_EQ(test::topDialog(nav()), nullptr);
  EXPECT_EQ(noticeText(), QStringLiteral("Certificate generation failed: the change could not be stored."));
  EXPECT_EQ(saved(job.id), 0);
}

}  // namespace

namespace {

// Pictures of the card (wide and narrow), the chooser and the progress
// dialog, for looking at; only when TW_SCREENSHOT_DIR names a folder.
TEST_F(DsJobCardExportTest, Screenshots) {
  const QString dir = QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR"));
  // The skip also returns from the test, so nothing is seeded or opened in a normal run.
  if (dir.isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  const DsJob job = seedJob();
  seedSurveys(job);
  // Adds vessel particulars straight into the table, which seedJob does not fill.
  app.database().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, imo_number, flag, created_at, "
                                        "updated_at) VALUES (?, 'v-1', '9123456', 'Panama', 't', 't')"),
                         {job.id});
  // Each size opens a new card, so the layout is built at that width and not merely resized.
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700), QSize(600, 820)}) {
    openCard(job, size);
    test::processEvents();
    shell->grab().save(dir + QStringLiteral("/ds_job_card_%1x%2.png").arg(size.width()).arg(size.height()));
  }
  openCard(job, {1280, 820});
  // The handle is kept so that the dialog stays under the test's control until it is closed below.
  auto progress = showStatusProgress(card, QStringLiteral("Building document…"));
  test::processEvents();
  if (auto* dialog = test::topDialog<StatusProgressDialog>(nav()))
    dialog->grab().save(dir + QStringLiteral("/ds_progress.png"));
  progress->close();
  test::processEvents();
}

// Pictures of the card with its saved reports, the past reports sheet and the
// limit dialog at both window sizes; only when TW_SCREENSHOT_DIR names a folder.
TEST_F(DsJobCardExportTest, CardPastReportsAndLimitShots) {
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  const DsJob job = seedJob();
  seedSurveys(job);
  // Enough reports to fill the sheet and, later in the test, to bring up the limit dialog.
  addSavedReports(job.id, 50);
  openCard(job, {1280, 820});
  test::processEvents();
  test::saveScreenShots(shell.get(), QStringLiteral("card_ds_job_card"));
  // Started without waiting, since the picture has to be taken while the sheet is open.
  runAndForget(card->showPastReportsSheet());
  test::processEvents();
  test::saveScreenShots(shell.get(), QStringLiteral("card_ds_past_reports"));
  // The sheet is removed first, so that the limit dialog is pictured over the card itself.
  nav().pop();
  test::processEvents();
  runAndForget(card->exportCertificate(job, option(QStringLiteral("Full Survey Certificate")).scope));
  test::processEvents();
  test::saveScreenShots(shell.get(), QStringLiteral("card_ds_limit"));
  // Takes the limit dialog down without answering either button.
  nav().pop();
  test::processEvents();
}

}  // namespace
