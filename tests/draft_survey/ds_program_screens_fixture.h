#pragma once
// The draft survey entry screens in a shell over the program's database (every
// module's tables): one job whose tank book settings are set (both, mm, 0.1)
// with its initial survey, and the routes "/test/survey" (the survey screen,
// its deductions card opening the deductions screen) and "/test/deductions".

#include "core/database/app_database.h"
#include "core/sync/open_jobs.h"
#include "ds_survey_data_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/screens/ds_deductions_controller.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_survey_controller.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "program_database.h"
#include "screen_fixture.h"

namespace tw::test {

// 2025-03-05T08:00:00.000Z.
inline const TimePoint kProgramScreensStart = TimePoint(std::chrono::milliseconds(1741161600000));

class DsProgramScreensTest : public TidewickTest, protected ScreenFixture {
 protected:
  DsProgramScreensTest() : app(openProgramDatabase(env.scratchDir() + QStringLiteral("/tidewick_desktop.db"))) {
    db().execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) VALUES "
                       "('Santos soya', '2025-03-05', 'draft_survey', 'n/a', 'active', "
                       "'2025-03-01T00:00:00.000Z', '2025-03-01T00:00:00.000Z')"));
    job = db().lastInsertRowId();
    db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, lbp, breadth, keel_plate_m, "
                                "table_density, tank_correction_mode, tank_correction_unit, tank_table_division, "
                                "created_at, updated_at) VALUES (?, 'data-1', 180, 30, 0.02, 1.025, 'both', 'mm', "
                                "0.1, 't', 't')"),
                 {job});
    db().execute(QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, created_at, updated_at) "
                                "VALUES ('survey-1', ?, 'initial', 0, 't', 't')"),
                 {job});
    survey = db().lastInsertRowId();
  }
  ~DsProgramScreensTest() override { shell.reset(); }

  SqliteDatabase& db() { return app->database(); }
  DsUuidSource uuids() {
    return [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuidCount, 12, 10, QLatin1Char('0')); };
  }
  DsDeviceLabelSource labels() {
    return [] { return std::optional<QString>(QStringLiteral("Survey Laptop")); };
  }
  DsDeductionsScreen* deductionsScreen(long long surveyId) {
    return new DsDeductionsScreen(job, surveyId, QStringLiteral("Initial Survey"),
                                  new DsDeductionsController(job, surveyId, *app, clock, uuids(), labels()));
  }
  void useSurveyRoutes() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/test/survey"), [this](const RouteContext&) {
      auto* c = new DsSurveyController(survey, job, *app, clock, uuids(), labels(), openJobs);
      auto* screen = new DsSurveyScreen(survey, job, surveyCaption, c, [] { return true; });
      screen->setDeductionsBuilder([this](long long, long long id, QString) -> ScreenBuilder {
        return [this, id](const RouteContext&) { return deductionsScreen(id); };
      });
      return screen;
    });
    table.add(QStringLiteral("/test/deductions"), [this](const RouteContext&) { return deductionsScreen(survey); });
    useRoutes(std::move(table));
    activeWindowOf(shell.get());
  }
  DbRow surveyRow() { return *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {survey}); }
  QWidget* top() const { return nav().currentRoute()->widget(); }

  std::unique_ptr<AppDatabase> app;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kProgramScreensStart);
  OpenJobs openJobs;
  long long job = 0;
  long long survey = 0;
  QString surveyCaption = QStringLiteral("Initial Survey");  // "/test/survey" opens survey under it
  int uuidCount = 0;
};

}  // namespace tw::test
