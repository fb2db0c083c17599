// The survey entry screen on a real database: staged writes and their log
// rows, the midships LCF with its side, the MTC labels and warning, the job's
// sibling nets, deleting, restoring, leaving and the open-job count, and the
// worked example typed field by field.

#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "core/database/staged_writer.h"
#include "core/sync/open_jobs.h"
#include "ds_results_example.h"
#include "ds_survey_data_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/screens/ds_deductions_controller.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_survey_controller.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/back_guard.h"
#include "shell/navigator.h"
#include "shell/route.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace tw;
using namespace std::chrono_literals;

namespace {

class DsSurveyScreenTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  DsSurveyScreenTest() {
    job = addJob();
    db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, lbp, breadth, keel_plate_m, "
                                "table_density, created_at, updated_at) VALUES (?, 'data-1', 180, 30, 0.02, 1.025, "
                                "'t', 't')"),
                 {job});
    initial = addSurvey(job, QStringLiteral("initial"), 0);
  }
  // The screens go before the open-job count they leave.
  ~DsSurveyScreenTest() override { shell.reset(); }
  DsSurveyController* makeController(long long surveyId) {
    return new DsSurveyController(surveyId, job, app, clock, uuidSource(), labelSource(), openJobs);
  }
  std::unique_ptr<DsSurveyController> loaded(long long surveyId, std::chrono::milliseconds interval = 1h) {
    std::unique_ptr<DsSurveyController> c(makeController(surveyId));
    c->writer()->setInterval(interval);
    test::awaitTask(c->load());
    return c;
  }
  QStringList logRows(long long surveyId) {
    QStringList rows;
    for (const DbRow& row : db().query(QStringLiteral("SELECT field_key, old_value, new_value FROM ds_entry_log "
                                                      "WHERE survey_id = ? ORDER BY id"),
                                       {surveyId})) {
      rows << QStringLiteral("%1: %2 -> %3")
                  .arg(row.asText(QStringLiteral("field_key")).value_or(QStringLiteral("?")),
                       row.asText(QStringLiteral("old_value")).value_or(QStringLiteral("none")),
                       row.asText(QStringLiteral("new_value")).value_or(QStringLiteral("none")));
    }
    return rows;
  }
  DbRow row(long long surveyId) {
    return *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {surveyId});
  }
  long long updates(long long surveyId) { return updateCount[surveyId]; }
  void countUpdates() {
    db().execute(QStringLiteral("CREATE TABLE update_count (n INTEGER)"));
    db().execute(
        QStringLiteral("CREATE TRIGGER count_updates AFTER UPDATE ON ds_surveys BEGIN "
                       "INSERT INTO update_count VALUES (1); END"));
  }
  long long updatesSoFar() { return count(QStringLiteral("SELECT COUNT(*) AS c FROM update_count")); }
  QString pendingText(DsSurveyController* c) { return test::columnsText(c->writer()->pending()); }
  DsSurveyScreen* openScreen(long long surveyId, bool signedIn = true) {
    RouteTable table = test::pagesTable({QStringLiteral("/"), QStringLiteral("/login")});
    table.add(QStringLiteral("/test/survey"), [this, surveyId, signedIn](const RouteContext&) {
      DsSurveyController* c = makeController(surveyId);
      c->writer()->setInterval(1h);
      auto* screen =
          new DsSurveyScreen(surveyId, job, QStringLiteral("Initial Survey"), c, [signedIn] { return signedIn; });
      screen->setDeductionsBuilder([this](long long jobId, long long id, QString caption) -> ScreenBuilder {
        return [this, jobId, id, caption](const RouteContext&) {
          return new DsDeductionsScreen(jobId, id, caption,
                                        new DsDeductionsController(jobId, id, app, clock, uuidSource(), labelSource()));
        };
      });
      return screen;
    });
    useRoutes(std::move(table));
    auto* screen = open<DsSurveyScreen>(QStringLiteral("/test/survey"));
    test::processEvents();
    return screen;
  }

  OpenJobs openJobs;
  std::map<long long, long long> updateCount;
  long long job = 0;
  long long initial = 0;
};

TEST_F(DsSurveyScreenTest, NumbersAreStagedAndWrittenInOneUpdate) {
  countUpdates();
  auto c = loaded(initial, 400ms);
  c->editNumber(QStringLiteral("draft_fwd_p"), QStringLiteral("1,5"), dsParse(QStringLiteral("1,5")));
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("draft_fwd_p=1.5"));
  // Typed in one go (the quiet period restarting between keys is the staged
  // writer's own test): one write.
  for (int i = 0; i < 10; ++i)
    c->editNumber(QStringLiteral("draft_aft_p"), QString::number(8 + i * 0.01), dsParse(QString::number(8 + i * 0.01)));
  c->editNumber(QStringLiteral("draft_fwd_p"), QString(), dsParse(QString()));
  EXPECT_TRUE(test::waitUntil([&] { return updatesSoFar() > 0; }));
  EXPECT_EQ(updatesSoFar(), 1);
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("draft_fwd_p")), std::nullopt);
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("draft_aft_p")), 8.09);
  EXPECT_EQ(logRows(initial), QStringList{QStringLiteral("Aft Draft Port: none -> 8.09")});
}

TEST_F(DsSurveyScreenTest, TextsChoicesAndDatesAreWrittenWithoutLogRows) {
  auto c = loaded(initial);
  c->editText(QStringLiteral("notes"), QStringLiteral("  Calm  "));
  c->editText(QStringLiteral("parcel_label"), QStringLiteral("Corn"));
  c->editText(QStringLiteral("hydrometer_no"), QStringLiteral(" "));
  c->setSeastate(2);
  c->setLcfMode(DsLcfMode::app);
  c->setSurveyedAt(QDateTime(QDate(2025, 3, 5), QTime(7, 4)));
  EXPECT_TRUE(test::awaitTask(c->flush()));
  const DbRow r = row(initial);
  EXPECT_EQ(r.asText(QStringLiteral("notes")), QStringLiteral("Calm"));
  EXPECT_EQ(r.asText(QStringLiteral("hydrometer_no")), std::nullopt);
  EXPECT_EQ(r.asInt(QStringLiteral("seastate")), 2);
  EXPECT_EQ(r.asText(QStringLiteral("lcf_mode")), QStringLiteral("app"));
  EXPECT_EQ(r.asText(QStringLiteral("surveyed_at")), QStringLiteral("2025-03-05T07:04:00.000"));
  EXPECT_TRUE(logRows(initial).isEmpty());
  test::awaitTask(c->load());
  EXPECT_EQ(c->surveyedAt(), QDateTime(QDate(2025, 3, 5), QTime(7, 4)));
}

TEST_F(DsSurveyScreenTest, OnlyChangesAgainstTheLastLoggedValueAreLogged) {
  auto c = loaded(initial);
  const QString fwd = QStringLiteral("draft_fwd_p");
  c->editNumber(fwd, QStringLiteral("10.5"), dsParse(QStringLiteral("10.5")));
  test::awaitTask(c->flush());
  c->editNumber(fwd, QStringLiteral("10.6"), dsParse(QStringLiteral("10.6")));
  test::awaitTask(c->flush());
  c->editNumber(fwd, QStringLiteral("10.5"), dsParse(QStringLiteral("10.5")));
  test::awaitTask(c->flush());
  c->editNumber(fwd, QStringLiteral("10.6"), dsParse(QStringLiteral("10.6")));
  c->editNumber(fwd, QStringLiteral("10.5"), dsParse(QStringLiteral("10.5")));
  test::awaitTask(c->flush());
  EXPECT_EQ(logRows(initial),
            (QStringList{QStringLiteral("Fwd Draft Port: none -> 10.5"), QStringLiteral("Fwd Draft Port: 10.5 -> 10.6"),
                         QStringLiteral("Fwd Draft Port: 10.6 -> 10.5")}));
}

TEST_F(DsSurveyScreenTest, MidshipsLcfKeepsAMagnitudeAndASide) {
  db().execute(QStringLiteral("UPDATE ds_surveys SET lcf_mode = 'midships', lcf_value = -2.5 WHERE id = ?"), {initial});
  auto c = loaded(initial);
  const QString lcf = QStringLiteral("lcf_value");
  EXPECT_EQ(c->text(lcf), QStringLiteral("2.5"));
  EXPECT_FALSE(c->lcfAft());
  EXPECT_EQ(c->lcfMidshipsHelp(), QStringLiteral("2.5 m fwd of amidships -> -2.5"));
  c->setLcfMode(DsLcfMode::app);
  EXPECT_EQ(c->text(lcf), QStringLiteral("-2.5"));
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("lcf_mode=app"));
  c->setLcfMode(DsLcfMode::midships);
  EXPECT_EQ(c->text(lcf), QStringLiteral("2.5"));
  EXPECT_FALSE(c->lcfAft());
  c->setLcfMode(DsLcfMode::trimFactors);
  EXPECT_EQ(c->text(lcf), QStringLiteral("-2.5")) << "hidden but kept, signed";
  c->setLcfMode(DsLcfMode::midships);

  c->editLcfMidships(QStringLiteral("-3"), dsParse(QStringLiteral("-3")));
  EXPECT_EQ(c->text(lcf), QStringLiteral("3"));
  EXPECT_FALSE(c->lcfAft());
  EXPECT_EQ(c->writer()->pending().asDouble(lcf), -3.0);
  c->setLcfAft(true);
  EXPECT_EQ(c->writer()->pending().asDouble(lcf), 3.0);
  // An empty field keeps the toggle across a mode change.
  c->editLcfMidships(QString(), dsParse(QString()));
  c->setLcfMode(DsLcfMode::app);
  c->setLcfMode(DsLcfMode::midships);
  EXPECT_TRUE(c->lcfAft());

  // An empty midships LCF takes its side from the job's latest other one.
  test::awaitTask(c->flush());
  const long long interim = addSurvey(job, QStringLiteral("intermediate"), 1);
  db().execute(QStringLiteral("UPDATE ds_surveys SET lcf_mode = 'midships', lcf_value = 1.5 WHERE id = ?"), {interim});
  const long long last = addSurvey(job, QStringLiteral("final"), 1000000);
  db().execute(QStringLiteral("UPDATE ds_surveys SET lcf_mode = 'midships' WHERE id = ?"), {last});
  EXPECT_TRUE(loaded(last)->lcfAft());
}

TEST_F(DsSurveyScreenTest, MtcLabelsWarningAndSiblingNets) {
  auto c = loaded(initial);
  EXPECT_EQ(c->mtcLabel(true), QStringLiteral("MTC at nearest +0.5 m"));
  c->editNumber(QStringLiteral("near_draft"), QStringLiteral("9.8"), dsParse(QStringLiteral("9.8")));
  EXPECT_EQ(c->mtcLabel(true), QStringLiteral("MTC at 10.30 m"));
  EXPECT_EQ(c->mtcLabel(false), QStringLiteral("MTC at 9.30 m"));
  c->editNumber(QStringLiteral("mtc_plus"), QStringLiteral("700"), dsParse(QStringLiteral("700")));
  EXPECT_FALSE(c->showsMtcWarning());
  c->editNumber(QStringLiteral("mtc_minus"), QStringLiteral("700"), dsParse(QStringLiteral("700")));
  EXPECT_TRUE(c->showsMtcWarning());
  c->editNumber(QStringLiteral("mtc_minus"), QStringLiteral("690"), dsParse(QStringLiteral("690")));
  EXPECT_FALSE(c->showsMtcWarning());

  addSurvey(job, QStringLiteral("intermediate"), 5);
  const long long second = addSurvey(job, QStringLiteral("intermediate"), 9);
  auto d = loaded(second);
  ASSERT_EQ(d->siblingNets().size(), 3u);
  EXPECT_EQ(d->siblingNets()[2].label, QStringLiteral("Interim 2"));
  EXPECT_EQ(d->surveyLabel(), QStringLiteral("Interim 2"));
  EXPECT_EQ(d->deductionsText(), QStringLiteral("—"));
  EXPECT_EQ(d->result().netDisplacement, std::nullopt);
}

TEST_F(DsSurveyScreenTest, RestoreWritesTheOldValueLogsAndReloads) {
  auto c = loaded(initial);
  c->editNumber(QStringLiteral("draft_fwd_p"), QStringLiteral("7.5"), dsParse(QStringLiteral("7.5")));
  test::awaitTask(c->flush());
  c->editNumber(QStringLiteral("draft_fwd_p"), QStringLiteral("7.6"), dsParse(QStringLiteral("7.6")));
  test::awaitTask(c->flush());
  EXPECT_FALSE(c->canRestore(QStringLiteral("Ballast total (mt)")));
  test::awaitTask(c->restore(c->entries().front()));
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("draft_fwd_p")), 7.5);
  EXPECT_EQ(logRows(initial).last(), QStringLiteral("Fwd Draft Port: 7.6 -> 7.5"));
  EXPECT_EQ(c->baselineText(QStringLiteral("draft_fwd_p")), QStringLiteral("7.5"));
}

TEST_F(DsSurveyScreenTest, GoingAwayWritesThenLeavesTheJob) {
  {
    auto c = loaded(initial);
    EXPECT_TRUE(openJobs.isOpen(job));
    c->editNumber(QStringLiteral("tpc"), QStringLiteral("50"), dsParse(QStringLiteral("50")));
  }
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("tpc")), 50.0);
  EXPECT_FALSE(openJobs.isOpen(job));

  auto c = loaded(initial);
  c->editNumber(QStringLiteral("tpc"), QStringLiteral("51"), dsParse(QStringLiteral("51")));
  c->deleteSurvey();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE id = ?"), {initial}), 0);
  EXPECT_FALSE(c->writer()->hasPending());
}

TEST_F(DsSurveyScreenTest, TheWorkedExampleTypedGivesTheStoredResult) {
  DsSurveyScreen* screen = openScreen(initial);
  ASSERT_TRUE(screen);
  for (const auto& [name, text] : test::kWorkedExampleTyped) {
    QLineEdit* edit = find<QLineEdit>(name);
    ASSERT_TRUE(edit) << name;
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  screen->controller()->setLcfMode(DsLcfMode::midships);
  QTest::keyClicks(find<QLineEdit>("lcfValueLineEdit"), QString::fromLatin1(test::kWorkedExampleLcfTyped));
  EXPECT_EQ(find<QLineEdit>("lcfValueLineEdit")->text(), QStringLiteral("2.5"));
  deductibles().setTotal(initial, DsDeductibleCategory::ballast, 1200.0);
  test::awaitTask(screen->controller()->flush());
  test::awaitTask(screen->controller()->load());
  const DsSurvey stored = *surveys().surveyById(initial);
  const DsSurveyResult expected = DsCalculationEngine::computeSurvey(stored.toInputs(1200.0), test::workedExampleJob());
  const DsSurveyResult live = screen->controller()->result();
  ASSERT_TRUE(live.netDisplacement && expected.netDisplacement);
  EXPECT_DOUBLE_EQ(*live.netDisplacement, *expected.netDisplacement);
  EXPECT_NEAR(
      *live.netDisplacement,
      *DsCalculationEngine::computeSurvey(test::workedExampleSurvey(), test::workedExampleJob()).netDisplacement, 1e-9);
  EXPECT_FALSE(find<QWidget>("parcelLabelFieldWidget")->isVisibleTo(screen)) << "initial survey";
  EXPECT_EQ(find<QLabel>("deductionsValueLabel")->text(), QStringLiteral("1200.000 mt"));

  const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
  const QString base = dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir);
  shell->window()->resize(1280, 820);
  test::processEvents();
  EXPECT_TRUE(screen->isWide());
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/survey_wide.png")));
  auto* form = screen->findChild<QScrollArea*>(QStringLiteral("surveyFormScrollArea"));
  ASSERT_TRUE(form);
  form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum() * 3 / 4);
  test::processEvents();
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/survey_wide_lower.png")));
  shell->window()->resize(640, 820);
  test::processEvents();
  EXPECT_FALSE(screen->isWide());
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/survey_narrow.png")));
}

// "1,234" (a comma is the decimal point here) is written after a pause; ".5"
// then makes the text no number. The row gets back what it held before the
// typing began, and the live survey is worked out from that value, never from
// a prefix the field disowns; the whole number is stored once it is typed.
// "1e5" and full-width digits are refused the same way; a draught no ship
// could have is taken and flagged.
TEST_F(DsSurveyScreenTest, ATypedPrefixNeverStaysInTheRowWhileTheFieldSaysNotANumber) {
  db().execute(QStringLiteral("UPDATE ds_surveys SET draft_fwd_s = 8.25 WHERE id = ?"), {initial});
  DsSurveyScreen* screen = openScreen(initial);
  ASSERT_TRUE(screen);
  test::activeWindowOf(screen);
  QLineEdit* fwd = find<QLineEdit>("draftFwdSLineEdit");
  QLabel* line = find<QLabel>("draftFwdSNumberErrorLabel");
  ASSERT_TRUE(fwd && line);
  const QString column = QStringLiteral("draft_fwd_s");
  EXPECT_TRUE(fwd->toolTip().contains(QStringLiteral("12,5 is 12.5"))) << "the field tells how it reads a comma";
  const auto written = [&] {
    test::awaitTask(screen->controller()->flush());  // the quiet period ends
    return row(initial).asDouble(column);
  };
  fwd->setFocus();
  fwd->selectAll();
  QTest::keyClicks(fwd, QStringLiteral("1,234"));
  EXPECT_EQ(written(), 1.234);
  QTest::keyClicks(fwd, QStringLiteral(".5"));
  EXPECT_EQ(fwd->text(), QStringLiteral("1,234.5"));
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), QStringLiteral("Not a number"));
  EXPECT_EQ(written(), 8.25);
  EXPECT_EQ(screen->controller()->currentSurvey()->draftFwdS, 8.25) << "the screen agrees with the row";

  fwd->selectAll();
  QTest::keyClicks(fwd, QStringLiteral("1234,5"));
  EXPECT_EQ(line->text(), QStringLiteral("Check this value")) << "taken, and no draught of a ship";
  EXPECT_EQ(written(), 1234.5);
  // Left and come back to: the next edit starts from what is stored.
  find<QLineEdit>("tpcLineEdit")->setFocus();
  fwd->setFocus();
  for (const char* typed : {"1e5", "１２"}) {
    fwd->selectAll();
    test::typeText(fwd, QString::fromUtf8(typed));
    EXPECT_EQ(fwd->text(), QString::fromUtf8(typed)) << "nothing dropped";
    EXPECT_EQ(line->text(), QStringLiteral("Not a number"));
    EXPECT_EQ(written(), 1234.5) << typed;
  }

  fwd->selectAll();
  QTest::keyClicks(fwd, QStringLiteral("12345678901234567890"));
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), QStringLiteral("Check this value"));
  EXPECT_EQ(written(), 12345678901234567890.0) << "flagged, not refused";
  test::saveScreenShots(shell.get(), QStringLiteral("survey_draught_check_this_value"),
                        [&] { find<QScrollArea>("surveyFormScrollArea")->ensureWidgetVisible(fwd); });
  QLineEdit* density = find<QLineEdit>("densityObservedLineEdit");
  density->setFocus();
  QTest::keyClicks(density, QStringLiteral("1025"));
  EXPECT_EQ(find<QLabel>("densityObservedNumberErrorLabel")->text(), QStringLiteral("Check this value"));
  density->selectAll();
  QTest::keyClicks(density, QStringLiteral("1,025"));
  EXPECT_FALSE(find<QLabel>("densityObservedNumberErrorLabel")->isVisible());
}

TEST_F(DsSurveyScreenTest, DeductionsCardNeedsAnAccountAndBackWritesFirst) {
  openScreen(initial, false);
  QTest::mouseClick(find<QWidget>("deductionsPressableRow"), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/login"));
  nav().pop();
  test::processEvents();

  DsSurveyScreen* screen = openScreen(initial, true);
  QLineEdit* fwd = find<QLineEdit>("draftFwdPLineEdit");
  fwd->setFocus();
  QTest::keyClicks(fwd, QStringLiteral("9.1"));
  QTest::mouseClick(find<QWidget>("deductionsPressableRow"), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("draft_fwd_p")), 9.1) << "written before the deductions open";
  EXPECT_EQ(nav().currentRoute()->name(), QString(kDsDeductionsRouteName));
  nav().pop();
  test::processEvents();
  fwd = find<QLineEdit>("draftFwdPLineEdit");
  QTest::keyClicks(fwd, QStringLiteral("5"));
  test::awaitTask(screen->backGuard()->requestBack());
  test::processEvents();
  EXPECT_EQ(row(initial).asDouble(QStringLiteral("draft_fwd_p")), 9.15);
}

}  // namespace

namespace {

TEST_F(DsSurveyScreenTest, PickingADateWithoutATimeAndDeletingTheSurvey) {
  DsSurveyScreen* screen = openScreen(initial);
  ASSERT_TRUE(screen);
  QTest::mouseClick(find<QToolButton>("surveyedAtPickToolButton"), Qt::LeftButton);
  test::processEvents();
  ASSERT_TRUE(answerDatePicker(QDate(2025, 3, 5)));
  test::processEvents();
  ASSERT_TRUE(dismissPicker());
  test::processEvents();
  EXPECT_EQ(find<QLabel>("surveyedAtValueLabel")->text(), QStringLiteral("2025-03-05 00:00"));
  EXPECT_FALSE(screen->controller()->writer()->pending().has(QStringLiteral("notes"))) << "the load stages nothing";
  QTest::keyClicks(find<QPlainTextEdit>("notesPlainTextEdit"), QStringLiteral("Calm"));
  EXPECT_EQ(screen->controller()->writer()->pending().asText(QStringLiteral("notes")), QStringLiteral("Calm"));
  EXPECT_FALSE(find<QToolButton>("surveyedAtClearToolButton")->isHidden());
  EXPECT_EQ(screen->controller()->writer()->pending().asText(QStringLiteral("surveyed_at")),
            QStringLiteral("2025-03-05T00:00:00.000"));

  find<QAction>("deleteSurveyAction")->trigger();
  test::processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete the Initial Survey survey?"),
                             QStringLiteral("Its readings, deductions and tanks are removed. This cannot be undone."),
                             QStringLiteral("Delete")},
                            test::ConfirmAnswer::Confirm));
  test::processEvents();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE id = ?"), {initial}), 0);
  EXPECT_NE(nav().currentRoute()->name(), QStringLiteral("/test/survey"));
}

}  // namespace
