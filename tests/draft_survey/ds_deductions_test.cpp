// The deductions screen on a real database: typed totals staged, written and
// logged, the common density and its mode, copying from another survey,
// restoring from the entry log, the total row, the tanks with their cards,
// form round trips and deletion, and the tank book settings.

#include "core/database/staged_writer.h"
#include "ds_survey_data_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/screens/ds_deductions_controller.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_tank_form_screen.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/back_guard.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace tw;
using namespace std::chrono_literals;
using Category = DsDeductibleCategory;

namespace {

// The parameter is taken by value, so the coroutine frame holds its own copy and the task stays
// valid after the lambda that made it is gone. An empty optional plays a picker that was
// dismissed.
QCoro::Task<std::optional<DsTankCorrectionMode>> answerMode(std::optional<DsTankCorrectionMode> mode) {
  co_return mode;
}
QCoro::Task<std::optional<DsTankCorrectionUnit>> answerUnit(std::optional<DsTankCorrectionUnit> unit) {
  co_return unit;
}

// The weight is set directly and volume and density stay at their defaults, so a test can state a
// tank's weight without a volume to derive it from.
DsTankReading sounded(double sounding, std::optional<double> correction, double weight) {
  DsTankReading r;
  r.soundingM = sounding;
  r.soundingCorrectionM = correction;
  r.weightMt = weight;
  return r;
}

class DsDeductionsTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  // Gives the tests one job with its data row and one initial survey. The insert leaves the tank
  // correction columns out, so tests start with no book settings, and jobColumn has a row to read.
  DsDeductionsTest() {
    job = addJob();
    db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, created_at, updated_at) VALUES "
                                "(?, 'data-1', 't', 't')"),
                 {job});
    initial = addSurvey(job, QStringLiteral("initial"), 0);
  }

  // Reads the job member at the time of the call, so a test that reassigns job gets controllers
  // for the other job. The caller must take charge of the raw pointer: loaded() wraps it in a
  // unique_ptr, openScreen() hands it to the screen.
  DsDeductionsController* makeController(long long surveyId) {
    return new DsDeductionsController(job, surveyId, app, clock, uuidSource(), labelSource());
  }
  // With the default interval of one hour the quiet period cannot run out within a test, so a
  // write seen there comes from a flush, from leaving or from another explicit action. Tests of
  // the timer itself pass 400 ms. Both intervals are set before the load, ahead of the first edit.
  std::unique_ptr<DsDeductionsController> loaded(long long surveyId, std::chrono::milliseconds interval = 1h) {
    std::unique_ptr<DsDeductionsController> c(makeController(surveyId));
    c->totalsWriter()->setInterval(interval);
    c->densityWriter()->setInterval(interval);
    test::awaitTask(c->load());
    return c;
  }
  // The survey's entry log as "key: old -> new", oldest first.
  QStringList logRows(long long surveyId) {
    QStringList rows;
    for (const DbRow& row : db().query(QStringLiteral("SELECT field_key, old_value, new_value FROM ds_entry_log "
                                                      "WHERE survey_id = ? ORDER BY id"),
                                       {surveyId})) {
      // A null value is written as "none", which keeps a cleared total apart from a stored zero,
      // shown as "0.0".
      rows << QStringLiteral("%1: %2 -> %3")
                  .arg(row.asText(QStringLiteral("field_key")).value_or(QStringLiteral("?")),
                       row.asText(QStringLiteral("old_value")).value_or(QStringLiteral("none")),
                       row.asText(QStringLiteral("new_value")).value_or(QStringLiteral("none")));
    }
    return rows;
  }
  // The column name is spliced into the SQL because a placeholder can bind a value but not an
  // identifier, so pass nothing but literals here. A missing row and a null column both come back
  // as an empty optional.
  std::optional<QString> jobColumn(const char* column) {
    const auto row = db().queryFirst(
        QStringLiteral("SELECT %1 AS v FROM ds_job_data WHERE job_id = ?").arg(QLatin1String(column)), {job});
    return row ? row->asText(QStringLiteral("v")) : std::nullopt;
  }

  // The screen pushed as its openers push it, writes held back until flushed.
  DsDeductionsScreen* openScreen(long long surveyId, const QString& caption = QStringLiteral("Initial")) {
    // The root page goes into the table too, so that there is a page to return to when a test asks
    // the screen to go back.
    RouteTable table = test::pagesTable({QStringLiteral("/")});
    // Survey id and caption are captured by value because the route table keeps this builder and
    // may run it after the arguments have gone out of scope.
    table.add(QStringLiteral("/test/deductions"), [this, surveyId, caption](const RouteContext&) {
      DsDeductionsController* c = makeController(surveyId);
      c->totalsWriter()->setInterval(1h);
      c->densityWriter()->setInterval(1h);
      return new DsDeductionsScreen(job, surveyId, caption, c);
    });
    useRoutes(std::move(table));
    auto* screen = open<DsDeductionsScreen>(QStringLiteral("/test/deductions"));
    // Lets the queued work of opening run, so that tests can look for cards and labels straight
    // away.
    test::processEvents();
    return screen;
  }
  // Searches the page of the current route, so it finds nothing while a form or sheet is on top,
  // and waiting for a card also waits for the return to the deductions. Look the card up again
  // after the tanks change instead of keeping the pointer.
  PressableRow* card(const QString& name) {
    for (auto* row : nav().currentRoute()->widget()->findChildren<PressableRow*>()) {
      if (row->property("tankName").toString() == name) return row;
    }
    return nullptr;
  }
  QString textOf(QWidget* root, const char* name) {
    auto* label = root ? root->findChild<QLabel*>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Hides the helper of the same name and drops its result, so a timeout goes unreported here and
  // the expectation after the call has to catch it. Tests that need the result call
  // test::waitUntil directly.
  void waitUntil(const std::function<bool()>& done) { test::waitUntil(done); }

  long long job = 0;
  long long initial = 0;
};

TEST_F(DsDeductionsTest, TypedTotalsAreParsedStoredAndLogged) {
  auto c = loaded(initial, 400ms);
  // The clock starts before the edit, so the measured time cannot come out shorter than the real
  // wait. The bound of 370 ms leaves 30 ms of slack below the 400 ms interval for a timer that
  // fires slightly early.
  QElapsedTimer sinceTyping;
  sinceTyping.start();
  c->editTotal(Category::ifo, QStringLiteral("1,5"), dsParse(QStringLiteral("1,5")));
  EXPECT_EQ(c->totalText(), QStringLiteral("1.500 mt")) << "the total row follows the typing";
  // No event has been processed since the edit, so the total row must have come from the typed
  // value and not from the database.
  EXPECT_EQ(total(initial, Category::ifo), std::nullopt) << "nothing before the quiet period";
  waitUntil([this] { return total(initial, Category::ifo).has_value(); });
  EXPECT_GE(sinceTyping.elapsed(), 370) << "not before the quiet period";
  EXPECT_EQ(total(initial, Category::ifo), 1.5);
  EXPECT_EQ(logRows(initial), QStringList{QStringLiteral("IFO (mt): none -> 1.5")});

  // A thousands separator before the point does not read: the field stands
  // for the total from before the edit, which stays, and nothing is logged.
  c->editTotal(Category::ifo, QStringLiteral("1,000.5"), 1.5);
  EXPECT_TRUE(test::awaitTask(c->flushAll()));
  EXPECT_EQ(total(initial, Category::ifo), 1.5);
  EXPECT_EQ(logRows(initial).size(), 1);
}

TEST_F(DsDeductionsTest, ClearingRemovesTheTotalAndLogsOnlyAStoredOne) {
  // Set through the repository, which adds no log row of its own, so the log checked below holds
  // just what the controller wrote.
  deductibles().setTotal(initial, Category::mdo, 2.0);
  auto c = loaded(initial);
  EXPECT_EQ(c->text(Category::mdo), QStringLiteral("2.0"));
  EXPECT_EQ(c->baselineText(Category::mdo), QStringLiteral("2.0"));
  c->editTotal(Category::mdo, QString(), dsParse(QString()));
  // Lub oil has no stored total, so a blank here changes nothing to nothing and must leave no log
  // row, while clearing the 2.0 of MDO must leave one.
  c->editTotal(Category::lube, QStringLiteral(" "), dsParse(QStringLiteral(" ")));
  EXPECT_TRUE(test::awaitTask(c->flushAll()));
  EXPECT_EQ(total(initial, Category::mdo), std::nullopt);
  EXPECT_EQ(logRows(initial), QStringList{QStringLiteral("MDO (mt): 2.0 -> none")});
}

// Other is staged as 3, then IFO as 1, then Other again as 4. The second edit replaces the value
// but keeps the first place in the queue, so the log starts with Other at 4.0 and the 3 does not
// appear. The total is 4 + 1 = 5.
TEST_F(DsDeductionsTest, EditsOfTwoCategoriesAreWrittenByOneFlushInFirstTypedOrder) {
  auto c = loaded(initial, 400ms);
  c->editTotal(Category::other, QStringLiteral("3"), dsParse(QStringLiteral("3")));
  c->editTotal(Category::ifo, QStringLiteral("1"), dsParse(QStringLiteral("1")));
  c->editTotal(Category::other, QStringLiteral("4"), dsParse(QStringLiteral("4")));
  // The wait ends as soon as the log has a row. The two-row comparison after it therefore also
  // checks that both categories were written together, not one after the other on separate timers.
  waitUntil([&] { return !logRows(initial).isEmpty(); });
  EXPECT_EQ(logRows(initial),
            (QStringList{QStringLiteral("Other (mt): none -> 4.0"), QStringLiteral("IFO (mt): none -> 1.0")}));
  EXPECT_EQ(c->totalText(), QStringLiteral("5.000 mt"));
}

TEST_F(DsDeductionsTest, LeavingWritesWhatIsStagedAtOnce) {
  auto c = loaded(initial, 400ms);
  c->editTotal(Category::sludge, QStringLiteral("0.75"), dsParse(QStringLiteral("0.75")));
  c->editCommonDensity(QStringLiteral("1.02"), dsParse(QStringLiteral("1.02")));
  // 100 ms is well inside the 400 ms quiet period, so the stored values checked next come from
  // leave() and not from the timer.
  QTest::qWait(100);
  EXPECT_TRUE(test::awaitTask(c->leave()));
  EXPECT_EQ(total(initial, Category::sludge), 0.75);
  EXPECT_EQ(densities().settingFor(initial).commonDensity, 1.02);

  // Going away by any other road writes too.
  c->editTotal(Category::sludge, QStringLiteral("0.8"), dsParse(QStringLiteral("0.8")));
  // Destroys the controller with an edit still staged. No events are processed before the check,
  // so the write must be complete by the time the destructor returns.
  c.reset();
  EXPECT_EQ(total(initial, Category::sludge), 0.8);
}

// The tank starts with a volume of 100 m3 and a weight of 0. The typed "1,025" uses the decimal
// comma and reads as 1.025, so the weight becomes 100 x 1.025 = 102.5 mt.
TEST_F(DsDeductionsTest, CommonDensityIsAppliedToTanksWithAVolumeAndBlankAppliesNothing) {
  densities().seedDefaultForNewSurvey(initial);
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("No. 1 DB P"), test::weighing(0, 100.0));
  auto c = loaded(initial, 400ms);
  EXPECT_EQ(c->densitySetting().mode, DsTankDensityMode::common);
  // A blank text parses to no value. It has to be stored as no density at all and not as zero,
  // which would turn a weight derived from it into 0.
  c->editCommonDensity(QString(), dsParse(QString()));
  EXPECT_TRUE(test::awaitTask(c->flushAll()));
  EXPECT_EQ(densities().settingFor(initial).commonDensity, std::nullopt);

  c->editCommonDensity(QStringLiteral("1,025"), dsParse(QStringLiteral("1,025")));
  EXPECT_TRUE(test::awaitTask(c->flushAll()));
  // The flush covers the write, while the controller's own list of tanks may be refreshed a little
  // later, hence the wait before the in-memory weights are compared.
  waitUntil([&] { return c->tankSum(Category::ballast) == 102.5; });
  EXPECT_EQ(densities().settingFor(initial).commonDensity, 1.025);
  ASSERT_EQ(c->tanks(Category::ballast).size(), 1u);
  EXPECT_DOUBLE_EQ(c->tanks(Category::ballast)[0].weightMt, 102.5) << "reloaded with the new weight";
  EXPECT_DOUBLE_EQ(c->tankSum(Category::ballast), 102.5);
}

TEST_F(DsDeductionsTest, SwitchingToIndividualAppliesATypedDensityFirst) {
  densities().seedDefaultForNewSurvey(initial);
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("No. 1 DB P"), test::weighing(0, 100.0));
  auto c = loaded(initial, 400ms);
  c->editCommonDensity(QStringLiteral("1.01"), dsParse(QStringLiteral("1.01")));
  // Short of the quiet period, so the density is still staged when the mode is switched and the
  // switch itself has to write it.
  QTest::qWait(100);
  test::awaitTask(c->setDensityMode(DsTankDensityMode::individual));
  const DsTankDensitySetting stored = densities().settingFor(initial);
  EXPECT_EQ(stored.mode, DsTankDensityMode::individual);
  EXPECT_EQ(stored.commonDensity, 1.01);
  // 100 m3 x 1.01 = 101.0 mt: the typed density reached the tank although the stored mode is
  // individual by now. If the staged value were dropped at the switch, the weight would still be
  // 0.
  EXPECT_DOUBLE_EQ(tanks().tanksFor(initial, Category::ballast)[0].weightMt, 101.0);
  EXPECT_EQ(c->densitySetting().mode, DsTankDensityMode::individual);
}

// Copy sources are the other surveys of the same job, in survey order and without the survey
// itself. A survey that has no figures is offered with an empty total, not with zero.
TEST_F(DsDeductionsTest, CopySourcesAndCopyingWritePendingTypingFirst) {
  EXPECT_TRUE(loaded(initial)->isInitial());

  const long long otherJob = addJob();
  const long long lonely = addSurvey(otherJob);
  {
    // Built by hand because makeController() would use the fixture's job, while this survey
    // belongs to another one.
    DsDeductionsController c(otherJob, lonely, app, clock, uuidSource(), labelSource());
    test::awaitTask(c.load());
    EXPECT_FALSE(c.isInitial());
    EXPECT_TRUE(c.copySources().empty());
  }

  deductibles().setTotal(initial, Category::ifo, 5.0);
  const long long interim = addSurvey(job, QStringLiteral("intermediate"), 1);
  const long long second = addSurvey(job, QStringLiteral("intermediate"), 2);
  const long long last = addSurvey(job, QStringLiteral("final"), 1000000);
  // The second interim survey is opened, so the list must hold the initial survey, the first
  // interim and the final one.
  auto c = loaded(second);
  ASSERT_EQ(c->copySources().size(), 3u);
  EXPECT_EQ(c->copySources()[0].label, QStringLiteral("Initial"));
  EXPECT_EQ(c->copySources()[0].totalDeductions, 5.0);
  EXPECT_EQ(c->copySources()[1].label, QStringLiteral("Interim 1"));
  EXPECT_EQ(c->copySources()[1].surveyId, interim);
  EXPECT_EQ(c->copySources()[1].totalDeductions, std::nullopt);
  EXPECT_EQ(c->copySources()[2].label, QStringLiteral("Final"));
  EXPECT_EQ(c->copySources()[2].surveyId, last);

  QStringList notices;
  QObject::connect(c.get(), &DsDeductionsController::notice, [&notices](const QString& t) { notices << t; });
  // The 7 is still staged when the copy begins. It has to be written first: left in the queue, a
  // later flush would put 7 over the copied 5. The log shows the order, with "none -> 7.0" first
  // and the copy entry last.
  c->editTotal(Category::ifo, QStringLiteral("7"), dsParse(QStringLiteral("7")));
  test::awaitTask(c->copyFrom(c->copySources()[0]));
  EXPECT_EQ(logRows(second).first(), QStringLiteral("IFO (mt): none -> 7.0"));
  EXPECT_TRUE(logRows(second).last().startsWith(QStringLiteral("deductibles_copied")));
  EXPECT_EQ(total(second, Category::ifo), 5.0);
  EXPECT_EQ(c->text(Category::ifo), QStringLiteral("5.0"));
  EXPECT_EQ(notices, QStringList{QStringLiteral("Deductibles copied from Initial")});
}

// A logged value can be put back where the total field is open for typing. A ballast tank with a
// reading closes the ballast total, because the sum of the tanks takes its place; a fresh water
// tank without any reading leaves its total open. Log entries for the common density and for a
// copy are not restorable.
TEST_F(DsDeductionsTest, RestoreFollowsTheShownField) {
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("Fore Peak"), sounded(1.0, std::nullopt, 12.0));
  tanks().addTank(job, initial, Category::freshWater, QStringLiteral("FW 1"), DsTankReading{});
  auto c = loaded(initial);
  EXPECT_FALSE(c->canRestoreLabel(QStringLiteral("Ballast total (mt)"))) << "a ballast tank has a reading";
  EXPECT_TRUE(c->canRestoreLabel(QStringLiteral("Fresh Water total (mt)"))) << "its tanks are all empty";
  EXPECT_TRUE(c->canRestoreLabel(QStringLiteral("IFO (mt)")));
  EXPECT_FALSE(c->canRestoreLabel(QStringLiteral("Ballast common density")));
  EXPECT_FALSE(c->canRestoreLabel(QStringLiteral("deductibles_copied")));
  EXPECT_TRUE(c->manualEntryOpen(Category::freshWater));

  c->editTotal(Category::lube, QStringLiteral("3"), dsParse(QStringLiteral("3")));
  test::awaitTask(c->flushAll());
  c->editTotal(Category::lube, QStringLiteral("4"), dsParse(QStringLiteral("4")));
  test::awaitTask(c->flushAll());
  // These entries come newest first, the opposite of logRows(), so index 0 is the step from 3 to
  // 4. Restoring it puts back its old value, 3, and that change is logged in turn as "4.0 -> 3.0".
  const std::vector<DsEntryLogEntry> entries = c->entries();
  ASSERT_EQ(entries.size(), 2u);
  test::awaitTask(c->restore(entries[0]));  // 3 -> 4
  EXPECT_EQ(total(initial, Category::lube), 3.0);
  EXPECT_EQ(c->text(Category::lube), QStringLiteral("3.0"));
  EXPECT_EQ(logRows(initial).last(), QStringLiteral("Lub Oil (mt): 4.0 -> 3.0"));

  // A typed fresh-water total over empty tanks counts in the row.
  c->editTotal(Category::freshWater, QStringLiteral("20"), dsParse(QStringLiteral("20")));
  // 12 from the ballast tank, 3 of lub oil as restored and 20 just typed make 35. The typed fresh
  // water figure counts before it is flushed.
  EXPECT_EQ(c->totalText(), QStringLiteral("35.000 mt"));
  test::awaitTask(c->flushAll());
  EXPECT_EQ(total(initial, Category::freshWater), 20.0);
}

// No figure anywhere gives a dash, but a tank sounded at 0 with a weight of 0 is a reading, so the
// sum is a real zero and shows as "0.000 mt".
TEST_F(DsDeductionsTest, TotalRowShowsDashOrThreeDecimals) {
  auto c = loaded(initial);
  EXPECT_EQ(c->total(), std::nullopt);
  EXPECT_EQ(c->totalText(), QStringLiteral("—"));
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("Fore Peak"), sounded(0.0, std::nullopt, 0.0));
  // The tank was added through the repository, behind the controller's back, so the controller has
  // to load again to see it.
  test::awaitTask(c->load());
  EXPECT_EQ(c->totalText(), QStringLiteral("0.000 mt"));
}

// Adding a tank reloads the controller while a 9 is staged over a stored 1.0. The reload must
// refresh the baseline and leave the typed text alone; otherwise the user's input would vanish, or
// the log would carry a wrong old value.
TEST_F(DsDeductionsTest, AReloadDuringTypingKeepsWhatWasTyped) {
  deductibles().setTotal(initial, Category::ifo, 1.0);
  auto c = loaded(initial);
  c->editTotal(Category::ifo, QStringLiteral("9"), dsParse(QStringLiteral("9")));
  DsTankFormResult added{QStringLiteral("Fore Peak"), sounded(1.0, std::nullopt, 10.0)};
  test::awaitTask(c->addTank(Category::ballast, added));
  EXPECT_EQ(c->text(Category::ifo), QStringLiteral("9"));
  EXPECT_EQ(c->baselineText(Category::ifo), QStringLiteral("1.0"));
  EXPECT_TRUE(test::awaitTask(c->flushAll()));
  EXPECT_EQ(total(initial, Category::ifo), 9.0);
  EXPECT_EQ(logRows(initial), QStringList{QStringLiteral("IFO (mt): 1.0 -> 9.0")});
  // Once nothing is staged, a load shows the stored number in its own format, so the typed "9"
  // turns into "9.0".
  test::awaitTask(c->load());
  EXPECT_EQ(c->text(Category::ifo), QStringLiteral("9.0"));
}

TEST_F(DsDeductionsTest, TankTextsAndInheritedDensity) {
  DsDeductibleTank tank;
  tank.soundingM = 1.2;
  tank.soundingCorrectionM = 0.05;
  tank.volumeM3 = 120.5;
  tank.density = 1.025;
  // The second argument leaves volume and density out of the text. The adjusted sounding is the
  // sounding plus its correction, 1.2 + 0.05, shown with three decimals as 1.250.
  EXPECT_EQ(DsDeductionsController::tankDetails(tank, true),
            QStringLiteral("Sounding 1.2 m - Corr 0.05 m - Adjusted 1.250 m"));
  EXPECT_EQ(DsDeductionsController::tankDetails(tank, false),
            QStringLiteral("Sounding 1.2 m - Corr 0.05 m - Adjusted 1.250 m - Vol 120.5 m3 - Density 1.025"));
  EXPECT_EQ(DsDeductionsController::tankDetails(DsDeductibleTank{}, false), QString());
  // A correction typed as -3.6 cm is stored as -3.6 / 100 m, -0.036000000000000004
  // in binary: the row shows it at the draughts' 4 decimals, and an adjusted
  // sounding that rounds to zero without a minus sign.
  DsDeductibleTank converted;
  converted.soundingM = 1.2;
  converted.soundingCorrectionM = -3.6 / 100;
  // Guards the premise of this case: if the division gave exactly the same number as the literal,
  // the next expectation would prove nothing about rounding.
  ASSERT_NE(*converted.soundingCorrectionM, -0.036);
  EXPECT_EQ(DsDeductionsController::tankDetails(converted, true),
            QStringLiteral("Sounding 1.2 m - Corr -0.036 m - Adjusted 1.164 m"));
  // 0.0004 - 0.0008 = -0.0004, which at three decimals would print as "-0.000" if the sign were
  // kept.
  converted.soundingM = 0.0004;
  converted.soundingCorrectionM = -0.0008;
  EXPECT_EQ(DsDeductionsController::tankDetails(converted, true),
            QStringLiteral("Sounding 0.0004 m - Corr -0.0008 m - Adjusted 0.000 m"));

  tanks().addTank(job, initial, Category::ballast, QStringLiteral("No. 2"), test::weighing(102, 100.0, 1.02));
  const long long later = addSurvey(job, QStringLiteral("intermediate"), 1);
  // The later survey gets the same tank without its readings. The form then offers the density of
  // 1.02 that this tank had on the earlier survey.
  tanks().seedRosterFrom(initial, later);
  auto c = loaded(later);
  ASSERT_EQ(c->tanks(Category::ballast).size(), 1u);
  // A copy, so that it stays usable after the mode change below, which may replace the
  // controller's list.
  const DsDeductibleTank empty = c->tanks(Category::ballast)[0];
  EXPECT_EQ(c->formInputs(Category::ballast, empty, {}).inheritedDensity, 1.02);
  // A tank that is being added has no earlier reading to take a density from.
  EXPECT_EQ(c->formInputs(Category::ballast, std::nullopt, {}).inheritedDensity, std::nullopt) << "adding";
  test::awaitTask(c->setDensityMode(DsTankDensityMode::common));
  const DsTankFormInputs common = c->formInputs(Category::ballast, empty, {});
  EXPECT_EQ(common.inheritedDensity, std::nullopt);
  EXPECT_TRUE(common.commonDensityMode);
  // The common density belongs to ballast: even with that mode on, the form for a fresh water tank
  // is not told of it.
  EXPECT_FALSE(c->formInputs(Category::freshWater, std::nullopt, {}).commonDensityMode);
}

TEST_F(DsDeductionsTest, BookSettingsAreAskedForAndStored) {
  auto c = loaded(initial);
  // Mode chosen, unit dismissed: no settings, the mode stays stored.
  auto none = test::awaitTask(c->ensureBookSettings([] { return answerMode(DsTankCorrectionMode::sounding); },
                                                    [] { return answerUnit(std::nullopt); }));
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(jobColumn("tank_correction_mode"), QStringLiteral("sounding"));
  test::awaitTask(c->load());
  // The mode answer is empty on purpose. Settings that still come back with the sounding mode show
  // that it was read from the job, and that just the missing unit was needed from the user.
  auto settings = test::awaitTask(c->ensureBookSettings([] { return answerMode(std::nullopt); },
                                                        [] { return answerUnit(DsTankCorrectionUnit::cm); }));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mode, DsTankCorrectionMode::sounding);
  EXPECT_EQ(settings->unit, DsTankCorrectionUnit::cm);
  ASSERT_TRUE(c->jobData() && c->jobData()->tankCorrectionMode);
  EXPECT_EQ(DsDeductionsController::bookLabel(*c->jobData()->tankCorrectionMode, c->jobData()->tankCorrectionUnit),
            QStringLiteral("Sounding correction (cm)"));

  // Asked again with the unit dismissed: the new mode, the old unit.
  test::awaitTask(c->changeBookSettings([] { return answerMode(DsTankCorrectionMode::both); },
                                        [] { return answerUnit(std::nullopt); }));
  EXPECT_EQ(jobColumn("tank_correction_mode"), QStringLiteral("both"));
  EXPECT_EQ(jobColumn("tank_correction_unit"), QStringLiteral("cm"));
  // Volume needs no unit: mm is handed back.
  db().execute(QStringLiteral("UPDATE ds_job_data SET tank_correction_mode = NULL, tank_correction_unit = NULL"));
  test::awaitTask(c->load());
  settings = test::awaitTask(c->ensureBookSettings([] { return answerMode(DsTankCorrectionMode::volume); },
                                                   [] { return answerUnit(std::nullopt); }));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->unit, DsTankCorrectionUnit::mm);
  EXPECT_EQ(DsDeductionsController::bookLabel(DsTankCorrectionMode::volume, DsTankCorrectionUnit::cm),
            QStringLiteral("Volume correction"));
}

// The figures add up as follows: ballast 10.25 + 2.5 = 12.75, fresh water 30, together 42.75, and
// the typed IFO of 1.5 brings the total row to 44.25.
TEST_F(DsDeductionsTest, ScreenShowsCardsCountsAndTheMenu) {
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("No. 1 DB P"), sounded(1.2, 0.05, 10.25));
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("No. 1 DB S"), test::weighing(2.5, 2.5, 1.0));
  // The helper that builds a weighed tank sets no sounding, so the lambda adds one. This tank also
  // has a volume and a density, and its card must still show the sounding alone.
  tanks().addTank(job, initial, Category::freshWater, QStringLiteral("FW P"), [] {
    DsTankReading r = test::weighing(30.0, 30.0, 1.0);
    r.soundingM = 2.0;
    return r;
  }());
  DsDeductionsScreen* screen = openScreen(initial);
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("titleBarSubtitleLabel")->text(), QStringLiteral("Initial"));
  EXPECT_EQ(find<QLabel>("ballastCountLabel")->text(), QStringLiteral("2 tanks"));
  EXPECT_EQ(find<QLabel>("ballastSumLabel")->text(), QStringLiteral("12.750 mt"));
  EXPECT_EQ(find<QLabel>("freshWaterCountLabel")->text(), QStringLiteral("1 tank"));
  EXPECT_EQ(textOf(card(QStringLiteral("No. 1 DB P")), "tankDetailsLabel"),
            QStringLiteral("Sounding 1.2 m - Corr 0.05 m - Adjusted 1.250 m"));
  EXPECT_EQ(textOf(card(QStringLiteral("FW P")), "tankDetailsLabel"), QStringLiteral("Sounding 2.0 m"));
  EXPECT_EQ(textOf(card(QStringLiteral("FW P")), "tankWeightLabel"), QStringLiteral("30.000 mt"));
  // Tanks with readings: the typed total stays in its place, disabled.
  EXPECT_FALSE(find<QWidget>("ballastTotalFieldWidget")->isHidden());
  EXPECT_FALSE(find<QLineEdit>("ballastTotalLineEdit")->isEnabled()) << "tanks with readings";
  EXPECT_EQ(find<QLabel>("ballastTotalHelpLabel")->text(), DsDeductionsController::kTankSumHelp);
  EXPECT_FALSE(find<QAction>("copyFromAction")->isVisible()) << "the initial survey";
  EXPECT_TRUE(find<QWidget>("bookSettingsToolButton")->isHidden()) << "no correction mode yet";

  QLineEdit* ifo = find<QLineEdit>("ifoLineEdit");
  ifo->setFocus();
  QTest::keyClicks(ifo, QStringLiteral("1,5"));
  EXPECT_EQ(find<QLabel>("totalValueLabel")->text(), QStringLiteral("44.250 mt"));
  // The writers are held back for an hour, so the stored 1.5 checked below can come only from the
  // back request.
  test::awaitTask(screen->backGuard()->requestBack());
  test::processEvents();
  EXPECT_EQ(total(initial, Category::ifo), 1.5) << "back writes first";
  // The old pointer is compared and not dereferenced, since the page may already be deleted after
  // going back.
  EXPECT_NE(nav().currentRoute()->widget(), screen);
}

// A deductible typed as "1,234.5" (a comma is the decimal point, so that is
// no number) says "Not a number" under its field, which stands for the total
// from before the edit: the stored total stays, also when the page is left.
TEST_F(DsDeductionsTest, ATotalThatIsNotANumberSaysSoAndKeepsTheStoredTotal) {
  deductibles().setTotal(initial, Category::ifo, 2.0);
  DsDeductionsScreen* screen = openScreen(initial);
  QLineEdit* ifo = find<QLineEdit>("ifoLineEdit");
  auto* error = find<QLabel>("ifoNumberErrorLabel");
  EXPECT_EQ(ifo->text(), QStringLiteral("2.0"));
  EXPECT_FALSE(error->isVisible());
  ifo->selectAll();
  // The keys arrive one at a time, so the field passes through readable numbers such as "1,23" and
  // "1,234", which are 1.23 and 1.234, before the point makes it unreadable. A value staged on the
  // way must be withdrawn again.
  QTest::keyClicks(ifo, QStringLiteral("1,234.5"));
  EXPECT_EQ(ifo->text(), QStringLiteral("1,234.5"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Not a number"));
  // Either nothing is staged for IFO or the staged value is the stored 2.0 once more; a leftover
  // 1.234 would be written on leaving.
  const DbRow pending = screen->controller()->totalsWriter()->pending();
  EXPECT_TRUE(!pending.has(QStringLiteral("ifo")) || pending.asDouble(QStringLiteral("ifo")) == 2.0)
      << "the digits typed before are not written";
  EXPECT_EQ(find<QLabel>("totalValueLabel")->text(), QStringLiteral("2.000 mt")) << "the stored total still counts";
  test::saveScreenShots(shell.get(), QStringLiteral("deductible_not_a_number"),
                        [&] { find<QScrollArea>("deductionsScrollArea")->ensureWidgetVisible(ifo); });
  test::awaitTask(screen->backGuard()->requestBack());
  test::processEvents();
  EXPECT_NE(nav().currentRoute()->widget(), screen);
  EXPECT_EQ(total(initial, Category::ifo), 2.0);
  // The total ends where it began, so going back must not leave a log row for a change that did
  // not happen.
  EXPECT_TRUE(logRows(initial).isEmpty());
}

TEST_F(DsDeductionsTest, CopySheetOnASurveyWithoutOthers) {
  const long long otherJob = addJob();
  const long long lonely = addSurvey(otherJob);
  // The controller and the route builder both read this member, so it has to change before the
  // screen is opened; otherwise the survey would be paired with the wrong job.
  job = otherJob;
  openScreen(lonely, QStringLiteral("Interim 1"));
  EXPECT_TRUE(find<QAction>("copyFromAction")->isVisible());
  find<QAction>("copyFromAction")->trigger();
  test::processEvents();
  QWidget* sheet = nav().currentRoute()->widget();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(textOf(sheet, "noSourcesLabel"), QStringLiteral("No other surveys in this job"));
  EXPECT_EQ(textOf(sheet, "copySourceTitleLabel"), QStringLiteral("Copy from"));
  QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("closeToolButton")), Qt::LeftButton);
  test::processEvents();
}

// A tank belongs to the whole job: added through the initial survey, it is on the interim one too,
// and deleting it removes it from both. Cancelling must leave both tanks in place, whichever way
// the question was raised.
TEST_F(DsDeductionsTest, IconAndSwipeAskTheSameQuestionAndDeleteEverywhere) {
  const long long interim = addSurvey(job, QStringLiteral("intermediate"), 1);
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("Fore Peak"), test::weighing(5, 5.0, 1.0));
  tanks().addTank(job, initial, Category::ballast, QStringLiteral("Aft Peak"), test::weighing(6, 6.0, 1.0));
  openScreen(initial);
  const test::ExpectedConfirm forePeak{
      QStringLiteral("Delete Fore Peak?"),
      QStringLiteral("Remove Fore Peak from ALL surveys of this job? Its readings on every survey are lost."),
      QStringLiteral("Delete")};
  PressableRow* row = card(QStringLiteral("Fore Peak"));
  ASSERT_TRUE(row);
  // Fires the swipe's action directly, without simulating the drag, so what is tested is the
  // question it asks and not the gesture.
  row->findChild<SwipeToAct*>()->trigger();
  ASSERT_TRUE(expectConfirm(forePeak, test::ConfirmAnswer::Cancel));
  EXPECT_EQ(tankNames(initial).size(), 2);
  QTest::mouseClick(card(QStringLiteral("Fore Peak"))->findChild<QToolButton*>(QStringLiteral("deleteTankToolButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(expectConfirm(forePeak, test::ConfirmAnswer::Confirm));
  test::processEvents();
  EXPECT_EQ(tankNames(initial), QStringList{QStringLiteral("Aft Peak")});
  EXPECT_EQ(tankNames(interim), QStringList{QStringLiteral("Aft Peak")});
  EXPECT_EQ(card(QStringLiteral("Fore Peak")), nullptr);
  EXPECT_EQ(find<QLabel>("ballastCountLabel")->text(), QStringLiteral("1 tank"));
}

TEST_F(DsDeductionsTest, AddAndEditThroughTheTankForm) {
  openScreen(initial);
  QTest::mouseClick(find<QPushButton>("freshWaterAddTankPushButton"), Qt::LeftButton);
  test::processEvents();
  auto* form = qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->controller()->inputs().freshWater);
  EXPECT_FALSE(form->controller()->isEditing());
  QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("nameLineEdit")), QStringLiteral("FW S"));
  QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("weightLineEdit")), QStringLiteral("42.5"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  waitUntil([this] { return card(QStringLiteral("FW S")) != nullptr; });
  ASSERT_TRUE(card(QStringLiteral("FW S")));
  // The weight typed for the tank is also stored as the fresh water total of the survey, so the
  // category total follows its tanks and needs no typing of its own.
  EXPECT_EQ(total(initial, Category::freshWater), 42.5);
  EXPECT_EQ(find<QLabel>("totalValueLabel")->text(), QStringLiteral("42.500 mt"));

  QTest::mouseClick(card(QStringLiteral("FW S")), Qt::LeftButton);
  test::processEvents();
  // Editing pushes another form, so the pointer must be fetched again; the one from adding belongs
  // to a page that has been closed.
  form = qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->controller()->isEditing());
  QLineEdit* weight = form->findChild<QLineEdit*>(QStringLiteral("weightLineEdit"));
  weight->selectAll();
  QTest::keyClicks(weight, QStringLiteral("40"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  // This waits for the database. The card is redrawn after the write, which is why events are
  // processed once more before its text is read.
  waitUntil([this] { return total(initial, Category::freshWater) == 40.0; });
  EXPECT_EQ(total(initial, Category::freshWater), 40.0);
  test::processEvents();
  EXPECT_EQ(textOf(card(QStringLiteral("FW S")), "tankWeightLabel"), QStringLiteral("40.000 mt"));
}

// A tank opened with Enter and saved: back on the deductions its row has the
// focus again, in view, and Tab and Shift+Tab go on from there (not from the
// top of the page nor its end).
TEST_F(DsDeductionsTest, AfterATankIsSavedItsRowHasTheFocusAndTabGoesOnFromIt) {
  const std::vector<QString> names{QStringLiteral("DB 1 P"), QStringLiteral("DB 1 S"), QStringLiteral("DB 2 P")};
  for (const QString& name : names) {
    tanks().addTank(job, initial, Category::ballast, name, test::weighing(0, 100.0));
  }
  openScreen(initial);
  // Qt gives keyboard focus within the active window, so without this the key presses and focus
  // checks below would have nothing to work on.
  test::activeWindowOf(shell.get());
  // The middle one of the three rows is used, so that focus falling back to the first or last row
  // would be noticed.
  card(QStringLiteral("DB 1 S"))->setFocus(Qt::TabFocusReason);
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget()); }));
  auto* form = qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget());
  QLineEdit* weight = form->findChild<QLineEdit*>(QStringLiteral("weightLineEdit"));
  weight->setFocus();
  weight->selectAll();
  QTest::keyClicks(weight, QStringLiteral("120"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(nav().currentRoute()->widget()); }));
  test::processEvents();
  // The card is looked up on each pass because saving can rebuild the rows, and the focus may be
  // put back some events after the page returns. A failure prints the name of the widget that has
  // the focus instead.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == card(QStringLiteral("DB 1 S")); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  EXPECT_EQ(textOf(card(QStringLiteral("DB 1 S")), "tankWeightLabel"), QStringLiteral("120.000 mt"));
  EXPECT_TRUE(test::wholeOnScreen(card(QStringLiteral("DB 1 S"))));

  // From the row, Tab goes on down the page and Shift+Tab comes back to it.
  test::pressOnWindow(shell.get(), Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  ASSERT_TRUE(next);
  EXPECT_NE(next->objectName(), QStringLiteral("backButton"));
  // The next stop may be a control inside the row, or a widget level with it or further down the
  // page. Both positions are mapped to the page, since raw coordinates are relative to different
  // parents.
  EXPECT_TRUE(card(QStringLiteral("DB 1 S"))->isAncestorOf(next) || next == card(QStringLiteral("DB 1 S")) ||
              next->mapTo(nav().currentRoute()->widget(), QPoint(0, 0)).y() >=
                  card(QStringLiteral("DB 1 S"))->mapTo(nav().currentRoute()->widget(), QPoint(0, 0)).y())
      << next->objectName().toStdString();
  test::pressOnWindow(shell.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), card(QStringLiteral("DB 1 S")));
}

TEST_F(DsDeductionsTest, ATankThatIsNotStoredKeepsTheFormOpenWithWhatWasTyped) {
  env.expectUncaughtErrors();  // the crash log records the failure
  openScreen(initial);
  QTest::mouseClick(find<QPushButton>("freshWaterAddTankPushButton"), Qt::LeftButton);
  test::processEvents();
  auto* form = qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(form);
  QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("nameLineEdit")), QStringLiteral("FW S"));
  QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("weightLineEdit")), QStringLiteral("42.5"));
  // SQLite refuses writes on this connection from here on but still answers queries, so the save
  // fails while the checks below can go on reading.
  db().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), form) << "the form stays open";
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the database is read-only."));
  EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("weightLineEdit"))->text(), QStringLiteral("42.5"));
  EXPECT_EQ(total(initial, Category::freshWater), std::nullopt);

  // Writing has to be allowed again before the second press of the button, which submits the same
  // form with the text it kept.
  db().execute(QStringLiteral("PRAGMA query_only = OFF"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  waitUntil([this] { return card(QStringLiteral("FW S")) != nullptr; });
  ASSERT_TRUE(card(QStringLiteral("FW S")));
  EXPECT_EQ(total(initial, Category::freshWater), 42.5);
  // A count of one shows that the failed attempt left no tank behind and that the retry did not
  // add a second.
  EXPECT_EQ(tanks().tanksFor(initial, Category::freshWater).size(), 1u) << "stored once";
}

TEST_F(DsDeductionsTest, TheBookButtonAppearsOnceTheFormObtainedTheSettings) {
  openScreen(initial);
  QTest::mouseClick(find<QPushButton>("ballastAddTankPushButton"), Qt::LeftButton);
  test::processEvents();
  ASSERT_TRUE(qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget()));
  QWidget* header = nav().currentRoute()->widget()->findChild<QWidget*>(QStringLiteral("tablesHeaderRow"));
  ASSERT_TRUE(header);
  QTest::mouseClick(header, Qt::LeftButton);
  test::processEvents();
  QWidget* modes = nav().currentRoute()->widget();
  EXPECT_EQ(textOf(modes, "optionTitleLabel"), QStringLiteral("Tank tables use..."));
  QTest::mouseClick(modes->findChild<QPushButton*>(QStringLiteral("option0PushButton")), Qt::LeftButton);
  test::processEvents();
  // Choosing the mode opens the next sheet, so the current page is fetched again; the first
  // sheet's pointer must not be used from here on.
  QWidget* units = nav().currentRoute()->widget();
  EXPECT_EQ(textOf(units, "optionTitleLabel"), QStringLiteral("Correction unit"));
  QTest::mouseClick(units->findChild<QPushButton*>(QStringLiteral("option1PushButton")), Qt::LeftButton);
  test::processEvents();
  // The tank form has not been submitted at this point: the settings belong to the job and are
  // stored as soon as they are answered, whether or not the tank is saved.
  EXPECT_EQ(jobColumn("tank_correction_unit"), QStringLiteral("cm"));
  auto* button = find<QToolButton>("bookSettingsToolButton");
  // isHidden() reads the button's own flag, which is meaningful even if another page covers the
  // deductions; isVisible() would depend on that page as well.
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(button->text(), QStringLiteral("Sounding correction (cm)"));
}

// Wide and narrow pictures of a survey with the standard tanks, a few
// readings and declared totals, saved under $TW_SCREENSHOT_DIR when set.
TEST_F(DsDeductionsTest, WideAndNarrowLayouts) {
  tanks().seedStandardRoster(initial);
  densities().seedDefaultForNewSurvey(initial);
  const auto ballast = tanks().tanksFor(initial, Category::ballast);
  // The weight agrees with the volume at a density of 1.025: 250 x 1.025 = 256.25 mt.
  DbRow reading({{QStringLiteral("sounding_m"), 1.2},
                 {QStringLiteral("sounding_correction_m"), 0.05},
                 {QStringLiteral("volume_m3"), 250.0},
                 {QStringLiteral("weight_mt"), 256.25}});
  tanks().updateTank(ballast[0].id, job, initial, Category::ballast, reading);
  deductibles().setTotal(initial, Category::ifo, 312.4);
  deductibles().setTotal(initial, Category::mdo, 41.2);
  auto* screen = openScreen(initial);
  const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
  // Without the variable the pictures go to the test's scratch directory, so the checks on saving
  // them run either way.
  const QString base = dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir);
  // The two widths lie on either side of the layout's breakpoint: 1280 has to count as wide and
  // 640 as narrow.
  shell->window()->resize(1280, 820);
  test::processEvents();
  EXPECT_TRUE(screen->isWide());
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/deductions_wide.png")));
  shell->window()->resize(640, 820);
  test::processEvents();
  EXPECT_FALSE(screen->isWide());
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/deductions_narrow.png")));
  shell->window()->resize(1000, 700);
  test::processEvents();
  auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("deductionsScrollArea"));
  ASSERT_TRUE(scroll);
  // Brings the end of the page into the last picture, in a lower window of 700 pixels. The total
  // row reads 256.25 + 312.4 + 41.2 = 609.85 mt.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  test::processEvents();
  EXPECT_EQ(find<QLabel>("totalValueLabel")->text(), QStringLiteral("609.850 mt"));
  EXPECT_TRUE(shell->window()->grab().save(base + QStringLiteral("/deductions_bottom.png")));
}

}  // namespace
