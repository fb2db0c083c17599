// Pictures of the job modules' screens as a surveyor meets them: the program's
// own start-up and shell on its one database, with two active jobs and a
// completed one in each module, and each module's home, past jobs, past job,
// new job form, job card (and the stowage export) saved at both window sizes
// into TW_SCREENSHOT_DIR, for a person to compare before and after a change.
//
// The program's services are made once per process and never reset, so the
// test runs in a process of its own: it is skipped unless TIDEWICK_SHELL_RUN
// and TW_SCREENSHOT_DIR are set.

#include "app/tidewick_app.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "main_desktop.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "program_run_fixture.h"
#include "screen_shots.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>
#include <QMainWindow>
#include <QTest>

namespace tw::test {
namespace {

class ProgramJobScreenPicturesTest : public ProgramRunTest {
 protected:
  void SetUp() override {
    ProgramRunTest::SetUp();
    if (IsSkipped()) return;
    if (!qEnvironmentVariableIsSet("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "saves pictures only: set TW_SCREENSHOT_DIR";
  }
};

TEST_F(ProgramJobScreenPicturesTest, EachModulesJobScreensOverStoredJobs) {
  appMain(AppHost{&window});
  ASSERT_TRUE(waitUntil([&] { return app() && nav().currentRoute() && nav().currentRoute()->name() == "/"; }));
  AppDatabase& database = AppDatabase::instance();
  VesselDetailsRepository particulars(database);
  const QStringList names = {QStringLiteral("Santos soya 0612"), QStringLiteral("Rouen wheat"),
                             QStringLiteral("Gdansk coal")};

  DsJobRepository dsJobs(database);
  std::vector<DsJob> ds;
  for (int i = 0; i < names.size(); ++i) {
    ds.push_back(dsJobs.createJob({names[i], QStringLiteral("MV Star"), QStringLiteral("Rouen"), QDate(2025, 3, 5 + i),
                                   i == 1 ? DsOperation::discharge : DsOperation::loading},
                                  QStringLiteral("Ocean Grain"), QStringLiteral("R-06%1").arg(i),
                                  QStringLiteral("Soya beans")));
  }
  dsJobs.completeJob(ds[2].id);

  coil::JobRepository coilJobs(database, JobIdentity::shared(), particulars);
  std::vector<coil::Job> coil;
  for (int i = 0; i < names.size(); ++i) {
    coil::JobFields fields;
    fields.name = names[i];
    fields.vessel = QStringLiteral("MV Nordic");
    fields.port = QStringLiteral("Antwerp");
    fields.date = QDate(2025, 3, 5 + i);
    fields.holdCount = 4;
    fields.defaultProductType = coil::ProductType::hr;
    coil.push_back(coilJobs.createJob(fields, i == 1 ? coil::JobMode::data : coil::JobMode::barcode, VesselDetails(0)));
  }
  coilJobs.setStatus(coil[2].id, coil::JobStatus::completed);

  HcJobRepository hcJobs(database, JobIdentity::shared(), particulars);
  std::vector<HcJob> hc;
  for (int i = 0; i < names.size(); ++i) {
    HcJobValues values;
    values.name = names[i];
    values.vessel = QStringLiteral("MV Hatch");
    values.port = QStringLiteral("Hamburg");
    values.date = QDate(2025, 3, 5 + i);
    values.holdCount = 3 + i;
    hc.push_back(hcJobs.createJob(values, VesselDetails(0)));
  }
  hcJobs.setStatus(hc[2].id, HcJobStatus::completed);

  StowJobRepository stowJobs(database, JobIdentity::shared());
  std::vector<StowJob> stow;
  for (int i = 0; i < names.size(); ++i) {
    StowNewJob values;
    values.name = names[i];
    values.vessel = QStringLiteral("MV Iron");
    values.port = QStringLiteral("Santos");
    values.date = QDate(2025, 3, 5 + i);
    values.holdCount = 5;
    values.refNo = QStringLiteral("SP-%1").arg(i);
    values.loadport = QStringLiteral("Tubarao");
    stow.push_back(stowJobs.createJob(values));
  }
  stowJobs.completeJob(stow[2].id);

  struct Page {
    QString name;
    QString route;
    QVariant argument;
  };
  const QList<Page> pages = {
      {"ds_home", "/draft-survey", {}},
      {"ds_past_jobs", "/draft-survey/past-jobs", {}},
      {"ds_past_job", "/draft-survey/past-job", QVariant::fromValue(ds[2])},
      {"ds_create_job", "/draft-survey/new", {}},
      {"ds_job_card", "/draft-survey/job", QVariant::fromValue(ds[0])},
      {"coil_home", "/coil", {}},
      {"coil_past_jobs", "/coil/past-jobs", {}},
      {"coil_past_job", "/coil/past-jobs/detail", QVariant::fromValue(coil[2])},
      {"coil_create_job", "/coil/new", {}},
      {"coil_job_card", "/coil/job", QVariant::fromValue(coil[0])},
      {"hc_home", "/hold-condition", {}},
      {"hc_past_jobs", "/hold-condition/past-jobs", {}},
      {"hc_past_job", "/hold-condition/past-job", QVariant::fromValue(hc[2])},
      {"hc_create_job", "/hold-condition/new", {}},
      {"hc_job_card", "/hold-condition/job", QVariant::fromValue(hc[0])},
      {"stow_home", "/stowage", {}},
      {"stow_past_jobs", "/stowage/past-jobs", {}},
      {"stow_create_job", "/stowage/new", {}},
      {"stow_job_card", "/stowage/job", QVariant::fromValue(stow[0])},
      {"stow_export", "/stowage/export", stow[0].id},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.route.toStdString());
    nav().pushNamed(page.route, page.argument);
    // Loads run on the next turns of the event loop.
    QTest::qWait(200);
    ASSERT_EQ(nav().currentRoute()->name(), page.route);
    EXPECT_EQ(saveScreenShots(&window, page.name).size(), 2);
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

}  // namespace
}  // namespace tw::test
