// The new job and edit job forms on a real database: a job from a name only,
// the standard tank set or none, the name check, trimming, one job however
// many presses, the form replaced by the job's card, and the edit form's
// fields, date picker and answer.

#include "ds_survey_data_fixture.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_create_job_controller.h"
#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_edit_job_controller.h"
#include "modules/draft_survey/screens/ds_edit_job_screen.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/port_field.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tw;

namespace {

const QString kEditRoute = QStringLiteral("/test/edit-job");

class DsJobFormsTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  DsCreateJobController* makeCreate() { return new DsCreateJobController(app, clock); }
  QDate today() const {
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count(),
               Qt::LocalTime)
        .date();
  }
  DbRow jobRow(long long id) { return *db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}); }
  DbRow dataRow(long long id) {
    return *db().queryFirst(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {id});
  }
  long long jobCount() { return count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")); }
  DsJob storedJob() {
    const DsJobHeader header{QStringLiteral("Bulk Star 12"), QStringLiteral("MV Star"), QStringLiteral("Santos"),
                             QDate(2025, 3, 5), DsOperation::discharge};
    return DsJobRepository(app).createJob(header, QString(), QString(), QString());
  }
  // The create form on its route over the home, writing to the test's database.
  DsCreateJobScreen* openCreate() {
    RouteTable table = test::pagesTable({QStringLiteral("/"), QStringLiteral("/draft-survey")});
    table.add(routes::kDraftSurveyNew, [this](const RouteContext&) { return new DsCreateJobScreen(makeCreate()); });
    table.add(routes::kDraftSurveyJob, test::namedPage);
    useRoutes(std::move(table));
    open<QWidget>(QStringLiteral("/draft-survey"));
    return open<DsCreateJobScreen>(routes::kDraftSurveyNew);
  }
  // The edit form pushed as the job card pushes it; its answer lands in result.
  DsEditJobScreen* openEdit(const DsJob& job) {
    RouteTable table = test::pagesTable({QStringLiteral("/")});
    table.add(kEditRoute, [this](const RouteContext& ctx) {
      const DsJob job = ctx.arguments.value<DsJob>();
      return new DsEditJobScreen(job, new DsEditJobController(job, app, clock));
    });
    useRoutes(std::move(table));
    result = test::collect(nav().pushNamed(kEditRoute, QVariant::fromValue(job)));
    test::processEvents();
    return qobject_cast<DsEditJobScreen*>(nav().currentRoute()->widget());
  }
  template <typename W>
  W* inTop(const char* name) {
    return test::findIn<W>(nav().currentRoute()->widget(), name);
  }

  std::shared_ptr<test::PendingResult> result;
};

TEST_F(DsJobFormsTest, AJobFromANameOnly) {
  std::unique_ptr<DsCreateJobController> c(makeCreate());
  EXPECT_EQ(c->operation(), DsOperation::loading);
  EXPECT_FALSE(c->standardTankSet());
  EXPECT_EQ(c->jobDate(), today());
  c->setText(DsCreateJobController::Name, QStringLiteral("  Bulk Star 12  "));
  c->setText(DsCreateJobController::Vessel, QStringLiteral("   "));
  const std::optional<DsJob> job = test::awaitTask(c->save());
  ASSERT_TRUE(job);
  EXPECT_TRUE(c->isSaving()) << "the form stays saving until it is left";
  const DbRow row = jobRow(job->id);
  EXPECT_EQ(row.asText(QStringLiteral("name")), QStringLiteral("Bulk Star 12"));
  EXPECT_EQ(row.asText(QStringLiteral("vessel")), std::nullopt);
  EXPECT_EQ(row.asText(QStringLiteral("port")), std::nullopt);
  EXPECT_EQ(row.asText(QStringLiteral("survey_type")), QStringLiteral("loading"));
  EXPECT_EQ(row.asText(QStringLiteral("date")), today().toString(Qt::ISODate));
  const DbRow data = dataRow(job->id);
  for (const char* column : {"account", "our_ref", "cargo_description"})
    EXPECT_EQ(data.asText(QLatin1String(column)), std::nullopt) << column;
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys")), 0) << "no survey without the tank set";
}

TEST_F(DsJobFormsTest, TheStandardTankSetGivesAnInitialSurveyWithItsTanks) {
  std::unique_ptr<DsCreateJobController> c(makeCreate());
  c->setText(DsCreateJobController::Name, QStringLiteral("Grain 7"));
  c->setText(DsCreateJobController::Client, QStringLiteral("Ocean Grain"));
  c->setText(DsCreateJobController::OurRef, QStringLiteral("R-17"));
  c->setText(DsCreateJobController::Cargo, QStringLiteral("Wheat"));
  c->setOperation(DsOperation::discharge);
  c->setStandardTankSet(true);
  const std::optional<DsJob> job = test::awaitTask(c->save());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->operation, DsOperation::discharge);
  EXPECT_EQ(dataRow(job->id).asText(QStringLiteral("account")), QStringLiteral("Ocean Grain"));
  EXPECT_EQ(dataRow(job->id).asText(QStringLiteral("our_ref")), QStringLiteral("R-17"));
  EXPECT_EQ(
      count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE job_id = ? AND kind = 'initial'"), {job->id}),
      1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE job_id = ?"), {job->id}), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductible_tanks t JOIN ds_surveys s ON "
                                 "s.id = t.survey_id WHERE s.job_id = ?"),
                  {job->id}),
            25);
}

TEST_F(DsJobFormsTest, ABlankNameIsRefusedAndOnePressMakesOneJob) {
  std::unique_ptr<DsCreateJobController> c(makeCreate());
  c->setText(DsCreateJobController::Name, QStringLiteral("   "));
  EXPECT_EQ(test::awaitTask(c->save()), std::nullopt);
  EXPECT_EQ(c->nameError(), QStringLiteral("A job name is required"));
  EXPECT_FALSE(c->isSaving());
  EXPECT_EQ(jobCount(), 0);

  c->setText(DsCreateJobController::Name, QStringLiteral("Grain 7"));
  auto first = test::collectValue(c->save());
  auto second = test::collectValue(c->save());
  ASSERT_TRUE(test::waitUntil([&] { return first->done && second->done; }));
  EXPECT_TRUE(first->value.has_value());
  EXPECT_FALSE(second->value.has_value());
  EXPECT_EQ(c->nameError(), QString());
  EXPECT_EQ(test::awaitTask(c->save()), std::nullopt) << "still saving";
  EXPECT_EQ(jobCount(), 1);
}

TEST_F(DsJobFormsTest, TheEditFormWritesTheJobsFields) {
  const DsJob job = storedJob();
  DsEditJobController c(job, app, clock);
  EXPECT_EQ(c.name(), QStringLiteral("Bulk Star 12"));
  EXPECT_EQ(c.vessel(), QStringLiteral("MV Star"));
  EXPECT_EQ(c.date(), QDate(2025, 3, 5));
  EXPECT_EQ(c.operation(), DsOperation::discharge);
  EXPECT_EQ(c.dateButtonText(), QStringLiteral("Survey date: 2025-03-05"));
  EXPECT_EQ(DsEditJobController::firstPickableDate(), QDate(2020, 1, 1));
  EXPECT_EQ(c.lastPickableDate(), today().addDays(365));

  c.setName(QStringLiteral(" "));
  EXPECT_FALSE(test::awaitTask(c.save()));
  EXPECT_EQ(c.nameError(), QStringLiteral("A job name is required"));
  c.setName(QStringLiteral(" Bulk Star 12B "));
  c.setVessel(QString());
  c.setPort(QStringLiteral("Rotterdam, Netherlands"));
  c.setDate(QDate(2025, 4, 1));
  c.setOperation(DsOperation::loading);
  EXPECT_TRUE(test::awaitTask(c.save()));
  const DbRow row = jobRow(job.id);
  EXPECT_EQ(row.asText(QStringLiteral("name")), QStringLiteral("Bulk Star 12B"));
  EXPECT_EQ(row.asText(QStringLiteral("vessel")), std::nullopt);
  EXPECT_EQ(row.asText(QStringLiteral("port")), QStringLiteral("Rotterdam, Netherlands"));
  EXPECT_EQ(row.asText(QStringLiteral("date")), QStringLiteral("2025-04-01"));
  EXPECT_EQ(row.asText(QStringLiteral("survey_type")), QStringLiteral("loading"));
}

// -- The screens ----------------------------------------------------------

TEST_F(DsJobFormsTest, TheRouteOpensTheNewJobForm) {
  RouteTable table = test::pagesTable({QStringLiteral("/")});
  addDraftSurveyRoutes(table);
  useRoutes(std::move(table));
  auto* screen = open<DsCreateJobScreen>(routes::kDraftSurveyNew);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("New Draft Survey Job"));
}

TEST_F(DsJobFormsTest, CreateFormChecksTheNameThenGivesWayToTheJobCard) {
  DsCreateJobScreen* screen = openCreate();
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QComboBox>("operationComboBox")->currentText(), QStringLiteral("Loading"));
  EXPECT_FALSE(find<QCheckBox>("standardTankSetCheckBox")->isChecked());
  EXPECT_EQ(find<QCheckBox>("standardTankSetCheckBox")->text(), QStringLiteral("Start with standard tank set"));
  EXPECT_EQ(find<QPushButton>("createJobButton")->height(), 52);
  auto* error = find<QLabel>("nameErrorLabel");
  EXPECT_FALSE(error->isVisible()) << "nothing is checked before the press";

  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  test::processEvents();
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("A job name is required"));
  EXPECT_EQ(jobCount(), 0);

  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Grain 7"));
  QTest::keyClicks(find<QLineEdit>("vesselLineEdit"), QStringLiteral("MV Star"));
  find<QComboBox>("operationComboBox")->setCurrentIndex(1);
  auto* tankSet = find<QCheckBox>("standardTankSetCheckBox");
  QTest::mouseClick(tankSet, Qt::LeftButton, {}, QPoint(8, tankSet->height() / 2));
  ASSERT_TRUE(tankSet->isChecked());
  auto* create = find<QPushButton>("createJobButton");
  QTest::mouseClick(create, Qt::LeftButton);
  EXPECT_FALSE(create->isEnabled()) << "saving";
  EXPECT_TRUE(find<QWidget>("createJobProgressCircle")->isVisible());
  QTest::mouseClick(create, Qt::LeftButton);
  QTest::keyClick(find<QLineEdit>("nameLineEdit"), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->name() == routes::kDraftSurveyJob; }));
  EXPECT_EQ(nav().routeNames(),
            (QStringList{QStringLiteral("/"), QStringLiteral("/draft-survey"), QString(routes::kDraftSurveyJob)}))
      << "back from the card lands on the home";
  const DsJob job = nav().currentRoute()->arguments().value<DsJob>();
  EXPECT_EQ(job.name, QStringLiteral("Grain 7"));
  EXPECT_EQ(job.vessel, QStringLiteral("MV Star"));
  EXPECT_EQ(job.operation, DsOperation::discharge);
  EXPECT_EQ(jobCount(), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductible_tanks")), 25);
}

// At the smallest window "Create Job" stands under the form, in reach without
// scrolling; a refused name's error goes once a name is typed; Escape leaves
// an untouched form at once and asks before typed input is discarded.
TEST_F(DsJobFormsTest, CreateFormKeepsItsButtonInReachAndAsksBeforeDiscarding) {
  DsCreateJobScreen* screen = openCreate();
  ASSERT_TRUE(screen);
  test::checkCreateFormAtTheSmallestWindow(shell.get(), "dsCreateJobScrollArea", QStringLiteral("ds_create_job"),
                                           QStringLiteral("G"));
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Cancel));
  test::processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), screen) << "Keep editing keeps the form";
  EXPECT_EQ(find<QLineEdit>("nameLineEdit")->text(), QStringLiteral("G"));
  QTest::keyClick(find<QLineEdit>("nameLineEdit"), Qt::Key_Escape);
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Confirm));
  ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->name() == QStringLiteral("/draft-survey"); }));
  EXPECT_EQ(jobCount(), 0);

  // Nothing typed: Escape leaves without a question.
  screen = open<DsCreateJobScreen>(routes::kDraftSurveyNew);
  QTest::keyClick(find<QLineEdit>("nameLineEdit"), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->name() == QStringLiteral("/draft-survey"); }));
  EXPECT_FALSE(test::topDialog(nav()));
}

TEST_F(DsJobFormsTest, EditFormSavesWithTrueAndBackAnswersNothing) {
  const DsJob job = storedJob();
  DsEditJobScreen* screen = openEdit(job);
  ASSERT_TRUE(screen);
  EXPECT_EQ(inTop<QLabel>("titleLabel")->text(), QStringLiteral("Edit Job"));
  EXPECT_EQ(inTop<QLineEdit>("nameLineEdit")->text(), QStringLiteral("Bulk Star 12"));
  EXPECT_EQ(screen->findChild<PortField*>()->text(), QStringLiteral("Santos"));
  EXPECT_EQ(inTop<QComboBox>("operationComboBox")->currentText(), QStringLiteral("Discharge"));
  auto* date = inTop<QPushButton>("surveyDateButton");
  EXPECT_EQ(date->text(), QStringLiteral("Survey date: 2025-03-05"));

  // The picker offers 1 January 2020 to a year from today; dismissing keeps the date.
  QTest::mouseClick(date, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  EXPECT_EQ(datePickerRange(), std::make_pair(QDate(2020, 1, 1), today().addDays(365)));
  EXPECT_EQ(datePickerDay(), QDate(2025, 3, 5));
  ASSERT_TRUE(dismissPicker());
  EXPECT_EQ(date->text(), QStringLiteral("Survey date: 2025-03-05"));
  QTest::mouseClick(date, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  ASSERT_TRUE(answerDatePicker(QDate(2024, 12, 31)));
  ASSERT_TRUE(test::waitUntil([&] { return date->text() == QStringLiteral("Survey date: 2024-12-31"); }));

  inTop<QLineEdit>("vesselLineEdit")->clear();
  QTest::mouseClick(inTop<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  EXPECT_EQ(result->value, QVariant(true));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("vessel")), std::nullopt);
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("date")), QStringLiteral("2024-12-31"));

  // Back, the change discarded: no answer, nothing written.
  openEdit(*DsJobRepository(app).jobById(job.id));
  inTop<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Changed"));
  QTest::mouseClick(inTop<QToolButton>("backButton"), Qt::LeftButton);
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Confirm));
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("name")), QStringLiteral("Bulk Star 12"));
}

// Closing the window over the edit form with a changed field asks "Discard
// changes?" as the other forms do, and so do its back arrow and Escape:
// "Keep editing" keeps the window, the form and what was typed; "Discard"
// closes it without writing. Without a change it closes at once.
TEST_F(DsJobFormsTest, LeavingTheEditFormWithChangesAsksFirst) {
  const DsJob job = storedJob();
  ASSERT_TRUE(openEdit(job));
  EXPECT_TRUE(shell->close()) << "nothing changed: closes at once";
  EXPECT_FALSE(test::topDialog(nav()));
  shell->show();

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"vessel typed", [this] { QTest::keyClicks(inTop<QLineEdit>("vesselLineEdit"), " II"); }},
      {"name typed", [this] { QTest::keyClicks(inTop<QLineEdit>("nameLineEdit"), "x"); }},
      {"port typed", [this] { QTest::keyClicks(shell->findChild<PortField*>()->lineEdit(), "s"); }},
      {"operation chosen", [this] { inTop<QComboBox>("operationComboBox")->setCurrentIndex(0); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(openEdit(job));
    change();
    EXPECT_FALSE(shell->close());
    ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Cancel));
    EXPECT_TRUE(shell->isVisible());
    EXPECT_EQ(nav().currentRoute()->name(), kEditRoute);
    EXPECT_FALSE(result->done);
  }
  // The last form still holds its change; the vessel typed on it too.
  QTest::keyClicks(inTop<QLineEdit>("vesselLineEdit"), " II");
  EXPECT_FALSE(shell->close());
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Cancel));
  EXPECT_EQ(inTop<QLineEdit>("vesselLineEdit")->text(), QStringLiteral("MV Star II"));
  EXPECT_EQ(inTop<QComboBox>("operationComboBox")->currentIndex(), 0);

  // Its back arrow and Escape ask the same: "Keep editing" keeps the form
  // and every value; "Discard" leaves with nothing.
  const std::pair<const char*, std::function<void()>> leaves[] = {
      {"back arrow", [this] { QTest::mouseClick(inTop<QToolButton>("backButton"), Qt::LeftButton); }},
      {"Escape", [this] { QTest::keyClick(inTop<QLineEdit>("nameLineEdit"), Qt::Key_Escape); }},
  };
  for (const auto& [how, leave] : leaves) {
    SCOPED_TRACE(how);
    leave();
    ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Cancel));
    test::processEvents();
    EXPECT_EQ(nav().currentRoute()->name(), kEditRoute);
    EXPECT_FALSE(result->done);
    EXPECT_EQ(inTop<QLineEdit>("vesselLineEdit")->text(), QStringLiteral("MV Star II"));
    EXPECT_EQ(inTop<QComboBox>("operationComboBox")->currentIndex(), 0);
  }
  QTest::mouseClick(inTop<QToolButton>("backButton"), Qt::LeftButton);
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Confirm));
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("name")), QStringLiteral("Bulk Star 12"));

  // Untouched, the back arrow leaves at once.
  ASSERT_TRUE(openEdit(job));
  QTest::mouseClick(inTop<QToolButton>("backButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  EXPECT_FALSE(test::topDialog(nav()));

  // "Discard" closes the window; nothing is written.
  ASSERT_TRUE(openEdit(job));
  QTest::keyClicks(inTop<QLineEdit>("vesselLineEdit"), " II");
  EXPECT_FALSE(shell->close());
  ASSERT_TRUE(expectConfirm(test::kDiscardChangesConfirm, test::ConfirmAnswer::Confirm));
  ASSERT_TRUE(test::waitUntil([&] { return !shell->isVisible(); }));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("vessel")), QStringLiteral("MV Star"));
}

// A write that is not stored keeps the form open, says why in the
// surveyor's words, and lets it be pressed again.
TEST_F(DsJobFormsTest, FormsWhoseWriteFailsStayOpenAndSaySo) {
  env.expectUncaughtErrors();  // each failure also reaches the crash log
  // The edit form of a job that another window deleted meanwhile.
  const DsJob job = storedJob();
  ASSERT_TRUE(openEdit(job));
  db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job.id});
  inTop<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Renamed"));
  QTest::mouseClick(inTop<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the job no longer exists."));
  EXPECT_FALSE(result->done) << "the form stays open";
  EXPECT_TRUE(inTop<QPushButton>("saveButton")->isEnabled());
  EXPECT_EQ(jobCount(), 0) << "nothing is written";

  // The new job form on a database that cannot be written.
  ASSERT_TRUE(openCreate());
  db().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Grain 7"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  ASSERT_TRUE(
      test::waitUntil([&] { return noticeText() == QStringLiteral("Couldn't save — the database is read-only."); }));
  EXPECT_EQ(nav().currentRoute()->name(), routes::kDraftSurveyNew);
  EXPECT_TRUE(find<QPushButton>("createJobButton")->isEnabled());
  db().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(jobCount(), 0);

  // Pressed again once the file can be written, the job is created once.
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->name() == routes::kDraftSurveyJob; }));
  EXPECT_EQ(jobCount(), 1);
  EXPECT_EQ(env.uncaughtErrors().size(), 2);
}

TEST_F(DsJobFormsTest, EditFormPickerOpensOnTheNearestDayForADateOutsideItsRange) {
  DsJob job = storedJob();
  db().execute(QStringLiteral("UPDATE jobs SET date = '2018-07-01' WHERE id = ?"), {job.id});
  job = *DsJobRepository(app).jobById(job.id);
  openEdit(job);
  QTest::mouseClick(inTop<QPushButton>("surveyDateButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  EXPECT_EQ(datePickerDay(), QDate(2020, 1, 1));
  ASSERT_TRUE(dismissPicker());
  EXPECT_EQ(inTop<QPushButton>("surveyDateButton")->text(), QStringLiteral("Survey date: 2018-07-01"));
  // A blank name keeps the form open with its message.
  inTop<QLineEdit>("nameLineEdit")->clear();
  QTest::mouseClick(inTop<QPushButton>("saveButton"), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(inTop<QLabel>("nameErrorLabel")->text(), QStringLiteral("A job name is required"));
  EXPECT_FALSE(result->done);
}

// Pictures of the new job form untouched, refused and filled in, and of the
// edit form as it opens and refused, saved with TW_SCREENSHOT_DIR set.
TEST_F(DsJobFormsTest, FormPictures) {
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(openCreate());
  test::saveScreenShots(shell.get(), QStringLiteral("ds_form_empty"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  test::processEvents();
  test::saveScreenShots(shell.get(), QStringLiteral("ds_form_refused"));
  find<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Grain 7"));
  find<QLineEdit>("vesselLineEdit")->setText(QStringLiteral("MV Star"));
  find<QLineEdit>("cargoLineEdit")->setText(QStringLiteral("Wheat"));
  find<QComboBox>("operationComboBox")->setCurrentIndex(1);
  find<QCheckBox>("standardTankSetCheckBox")->setChecked(true);
  test::saveScreenShots(shell.get(), QStringLiteral("ds_form_filled"));

  ASSERT_TRUE(openEdit(storedJob()));
  test::saveScreenShots(shell.get(), QStringLiteral("ds_edit_open"));
  inTop<QLineEdit>("nameLineEdit")->setText(QString());
  QTest::mouseClick(inTop<QPushButton>("saveButton"), Qt::LeftButton);
  test::processEvents();
  test::saveScreenShots(shell.get(), QStringLiteral("ds_edit_refused"));
}

}  // namespace
