// The new stowage job form: what one press of "Create Job" writes for each
// choice of fields, the name's validation, one job for repeated presses, a
// failing write, and the screen's controls, keyboard and hand-over to the
// job's card.

#include "modules/stowage/screens/stow_create_job_controller.h"
#include "modules/stowage/screens/stow_create_job_screen.h"
#include "modules/stowage/screens/stow_job_card_controller.h"
#include "modules/stowage/screens/stow_job_card_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "screen_shots.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/screen_frame.h"
#include "stow_screen_support.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace tw::test {
namespace {

class StowCreateJobControllerTest : public StowScreenTest {
 protected:
  // Gives a new controller on each call. One that has saved successfully stays in its saving state
  // and refuses further saves, so it cannot be used for a second job.
  std::unique_ptr<StowCreateJobController> makeController() {
    return std::make_unique<StowCreateJobController>(*app, identity, clock, *crashLogger);
  }
};

// One row of the table: what is entered in the form, then what the database must hold afterwards.
// The rows are filled by position, so a new field has to be added at the same place in each of
// them.
struct CreateCase {
  const char* label;
  QString name, vessel, port, refNo;
  int holds;  // 0: left at its start value
  StowUnitSystem unit;
  // What is stored; an empty text stands for NULL.
  QString storedName, storedVessel, storedPort, storedRefNo, storedUnit;
  int storedHolds;
};

TEST_F(StowCreateJobControllerTest, OnePressWritesTheJobItsSettingsAndItsHolds) {
  const CreateCase cases[] = {
      {"only a name",
       QStringLiteral("Wheat to Alexandria"),
       {},
       {},
       {},
       0,
       StowUnitSystem::cuft,
       QStringLiteral("Wheat to Alexandria"),
       {},
       {},
       {},
       QStringLiteral("cuft"),
       5},
      {"nine holds in m3, every field", QStringLiteral("  Corn 7 "), QStringLiteral(" MV Ocean Star "),
       QStringLiteral("Santos, Brazil"), QStringLiteral("R-77"), 9, StowUnitSystem::m3, QStringLiteral("Corn 7"),
       QStringLiteral("MV Ocean Star"), QStringLiteral("Santos, Brazil"), QStringLiteral("R-77"), QStringLiteral("m3"),
       9},
      {"one hold, blank optional texts",
       QStringLiteral("Soy"),
       QStringLiteral("   "),
       QStringLiteral(" "),
       QStringLiteral("  "),
       1,
       StowUnitSystem::cuft,
       QStringLiteral("Soy"),
       {},
       {},
       {},
       QStringLiteral("cuft"),
       1},
  };
  // A NULL column comes back as empty text, which matches the way the table writes a value that is
  // not stored.
  const auto text = [](const DbRow& row, const char* column) {
    return row.asText(QString::fromLatin1(column)).value_or(QString());
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto controller = makeController();
    // The start values are checked before any setter runs. The first case depends on them, as it
    // leaves the hold count alone and expects 5 holds.
    EXPECT_EQ(controller->holdCount(), 5);
    EXPECT_EQ(controller->unitSystem(), StowUnitSystem::cuft);
    // Read before the clock moves on, to be compared with the stored date. The clock is not set
    // back, so each case opens its form three days later than the one before.
    const QDate opened = today();
    // The date is the one of the moment the form was made, not of the press.
    clock->advance(std::chrono::hours(24 * 3));
    controller->setName(c.name);
    controller->setVessel(c.vessel);
    controller->setPort(c.port);
    controller->setRefNo(c.refNo);
    // Zero means that the setter is not called at all, so the start value is what gets written.
    if (c.holds) controller->setHoldCount(c.holds);
    controller->setUnitSystem(c.unit);

    const StowCreateJobController::Outcome outcome = awaitTask(controller->save());
    // Has to stop the test on failure, because the lines below read the job's id through this
    // optional.
    ASSERT_TRUE(outcome.job) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_TRUE(controller->isSaving()) << "the form stays in its saving state until it is replaced";
    EXPECT_TRUE(controller->nameError().isEmpty());

    // The row is read from the database, not from the returned job, so the trimming is checked
    // where it counts: "  Corn 7 " must be stored as "Corn 7", and a vessel of three spaces as
    // NULL.
    const DbRow job = jobRow(outcome.job->id);
    EXPECT_EQ(text(job, "name"), c.storedName);
    EXPECT_EQ(text(job, "vessel"), c.storedVessel);
    EXPECT_EQ(text(job, "port"), c.storedPort);
    EXPECT_EQ(text(job, "date"), opened.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(text(job, "cargo_type"), QStringLiteral("stowage"));
    EXPECT_EQ(text(job, "status"), QStringLiteral("active"));
    EXPECT_EQ(job.asInt(QStringLiteral("hold_count")), c.storedHolds);
    const DbRow data =
        db().queryFirst(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {outcome.job->id}).value();
    EXPECT_EQ(text(data, "unit_system"), c.storedUnit);
    EXPECT_EQ(text(data, "ref_no"), c.storedRefNo);
    EXPECT_EQ(text(data, "loadport"), c.storedPort) << "the port typed once is also the load port";
    QList<long long> holdNumbers;
    // Reads the holds by sort_order and expects the numbers 1 to n, so this checks their order as
    // well as how many there are. With nine holds the list is 1, 2 and so on up to 9.
    for (const DbRow& hold : db().query(
             QStringLiteral("SELECT hold_no FROM stow_holds WHERE job_id = ? ORDER BY sort_order"), {outcome.job->id}))
      holdNumbers << *hold.asInt(QStringLiteral("hold_no"));
    QList<long long> expected;
    for (int n = 1; n <= c.storedHolds; ++n) expected << n;
    EXPECT_EQ(holdNumbers, expected);
    EXPECT_EQ(outcome.job->name, c.storedName);
  }
}

TEST_F(StowCreateJobControllerTest, ABlankNameIsRefusedAndNothingIsWritten) {
  auto controller = makeController();
  // No text, spaces, and a tab with a line break all count as blank. The same controller is used
  // throughout, so each refusal must leave it ready for another press.
  for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("\t \n")}) {
    controller->setName(name);
    controller->setVessel(QStringLiteral("MV Corn"));
    const StowCreateJobController::Outcome outcome = awaitTask(controller->save());
    // A refusal gives neither a job nor an error in the outcome. The reason stands in nameError,
    // which keeps a mistake in the form apart from a write that failed.
    EXPECT_FALSE(outcome.job);
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(controller->nameError(), QStringLiteral("A job name is required"));
    EXPECT_FALSE(controller->isSaving());
  }
  EXPECT_EQ(count(QStringLiteral("jobs")), 0);
  EXPECT_EQ(count(QStringLiteral("stow_job_data")), 0);

  controller->setName(QStringLiteral("Barley"));
  EXPECT_TRUE(controller->nameError().isEmpty()) << "a valid name clears it";
  // The same controller saves after three refusals, which shows that none of them left it in the
  // saving state.
  EXPECT_TRUE(awaitTask(controller->save()).job);
  EXPECT_TRUE(controller->nameError().isEmpty());
}

TEST_F(StowCreateJobControllerTest, HoldCountsOutsideOneToNineChangeNothing) {
  auto controller = makeController();
  // The steps build on each other, as one controller takes them all. 10 leaves the 5 in place, so
  // a number too high is ignored and not cut down to 9; 42 leaves the 9 set just before it, so the
  // last accepted value is kept and not the start value.
  const std::pair<int, int> cases[] = {{0, 5}, {10, 5}, {-1, 5}, {1, 1}, {9, 9}, {42, 9}};
  for (const auto& [given, kept] : cases) {
    controller->setHoldCount(given);
    EXPECT_EQ(controller->holdCount(), kept) << given;
  }
}

TEST_F(StowCreateJobControllerTest, PressesWhileSavingCreateOneJob) {
  auto controller = makeController();
  controller->setName(QStringLiteral("Rice"));
  // Starts the save without waiting for its end, so the state in between can be looked at. The
  // saving flag is already set when the call returns, and that is what turns away the next press.
  auto first = collectValue(controller->save());
  EXPECT_TRUE(controller->isSaving());
  EXPECT_FALSE(first->done) << "the write waits one turn of the event loop";
  // The second press gets an empty outcome with no error text, so a caller has nothing to report
  // for it.
  const StowCreateJobController::Outcome second = awaitTask(controller->save());
  EXPECT_FALSE(second.job);
  EXPECT_TRUE(second.error.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return first->done; }));
  EXPECT_TRUE(first->value.job);
  EXPECT_FALSE(awaitTask(controller->save()).job) << "after success the form is on its way out";
  EXPECT_EQ(count(QStringLiteral("jobs")), 1);
}

TEST_F(StowCreateJobControllerTest, AFailingWriteIsLoggedAndTheFormCanBePressedAgain) {
  auto controller = makeController();
  controller->setName(QStringLiteral("Sugar"));
  // ABORT undoes the failing statement but leaves the transaction open. The job and settings rows
  // written before the holds therefore go away only if the save rolls its transaction back, which
  // the counts below check.
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_holds BEFORE INSERT ON stow_holds BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  const StowCreateJobController::Outcome failed = awaitTask(controller->save());
  EXPECT_FALSE(failed.job);
  EXPECT_EQ(failed.error, QStringLiteral("Could not create the job: the change could not be stored."))
      << "the surveyor's words; the detail goes to the crash log";
  EXPECT_FALSE(controller->isSaving());
  EXPECT_EQ(count(QStringLiteral("jobs")), 0) << "the job row is rolled back with the holds";
  EXPECT_EQ(count(QStringLiteral("stow_job_data")), 0);
  // Waits for the text because the log entry need not be in the file yet when save returns.
  ASSERT_TRUE(waitUntil([&] { return crashLogText().contains(QStringLiteral("disk is full")); }));
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Type: HandledException")));

  // With the trigger gone, the same controller still has the name Sugar and can save at once.
  // Exactly 5 holds in the table show that the failed attempt left none behind.
  db().execute(QStringLiteral("DROP TRIGGER refuse_holds"));
  EXPECT_TRUE(awaitTask(controller->save()).job);
  EXPECT_EQ(count(QStringLiteral("stow_holds")), 5);
}

class StowCreateJobScreenTest : public StowScreenTest {
 protected:
  // The form opened from the module's home page, as the program opens it.
  StowCreateJobScreen* openForm() {
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kStowage)});
    table.add(routes::kStowageNew, [this](const RouteContext&) {
      return new StowCreateJobScreen(new StowCreateJobController(*app, identity, clock, *crashLogger));
    });
    table.add(routes::kStowageJob, [this](const RouteContext&) {
      return new StowJobCardScreen(new StowJobCardController(*app, *crashLogger));
    });
    useRoutes(std::move(table));
    // The module's page is put on the stack first, so that there is a page under the form. The
    // tests on discarding and on going back expect to land there.
    nav().pushNamed(routes::kStowage);
    processEvents();
    auto* form = open<StowCreateJobScreen>(routes::kStowageNew);
    // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded
    // here and the null pointer returned, so the tests assert on the result before they go on.
    EXPECT_TRUE(form);
    return form;
  }
  // Finds a widget by its object name and records a failure that names it when it is missing. It
  // still returns null then, so the line that uses the result may crash after the message.
  template <typename W>
  W* require(const char* name) const {
    W* widget = find<W>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  QPushButton* createButton() const { return require<QPushButton>("createJobButton"); }
  QLabel* nameError() const { return require<QLabel>("nameErrorLabel"); }
  static QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
};

// At the smallest window "Create Job" stands under the form, in reach without
// scrolling; a refused name's error goes once a name is typed; Escape asks
// before typed input is discarded.
TEST_F(StowCreateJobScreenTest, TheFormKeepsItsButtonInReachAndAsksBeforeDiscarding) {
  StowCreateJobScreen* form = openForm();
  ASSERT_TRUE(form);
  checkCreateFormAtTheSmallestWindow(shell.get(), "stowCreateJobScrollArea", QStringLiteral("stow_create_job"),
                                     QStringLiteral("S"));
  // Confirming the question gives up the typed input. The form then closes in its own time, so the
  // next line waits for the route to change, and no job may have been written.
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->name() == QString(routes::kStowage); }));
  EXPECT_EQ(count(QStringLiteral("jobs")), 0);
}

TEST_F(StowCreateJobScreenTest, TheFormShowsItsSixControlsInOrderWithTheirStartValues) {
  StowCreateJobScreen* form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->findChild<ScreenFrame*>()->title(), QStringLiteral("New Stowage Plan Job"));
  // Collects the text of every label in the form. The check below asks just whether each caption
  // is there; the order of the controls is tested by the Tab walk further down.
  QStringList labels;
  for (QLabel* label : form->findChildren<QLabel*>()) labels << label->text();
  for (const char* text : {"Job Name / Reference *", "Vessel", "Port", "Number of Holds", "Capacity Units", "Ref No"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  auto* holds = require<QComboBox>("holdCountComboBox");
  auto* units = require<QComboBox>("unitSystemComboBox");
  EXPECT_EQ(items(holds), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(holds->currentText(), QStringLiteral("5"));
  EXPECT_EQ(items(units), (QStringList{"cuft", "m3"}));
  EXPECT_EQ(units->currentText(), QStringLiteral("cuft"));
  EXPECT_EQ(createButton()->text(), QStringLiteral("Create Job"));
  EXPECT_EQ(createButton()->height(), 52);
  // The error label and the progress ring exist from the start and are merely hidden, so they can
  // be found by name before they are needed.
  EXPECT_FALSE(nameError()->isVisible());
  EXPECT_FALSE(require<ProgressCircle>("createJobProgressCircle")->isVisible());

  // Tab walks the controls top to bottom.
  QWidget* order[] = {require<QLineEdit>("nameLineEdit"),
                      require<QLineEdit>("vesselLineEdit"),
                      require<QLineEdit>("portLineEdit"),
                      holds,
                      units,
                      require<QLineEdit>("refNoLineEdit"),
                      createButton()};
  order[0]->setFocus();
  processEvents();
  // Starts at 1 because the name field already has the focus. Six presses of Tab must then reach
  // the other six widgets, ending at the button.
  for (size_t i = 1; i < std::size(order); ++i) {
    // The key goes to whichever widget has the focus at that moment, as it would for a user. One
    // wrong stop can therefore make the later steps fail as well, and the first number reported is
    // the one to look at.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
  }
}

TEST_F(StowCreateJobScreenTest, ABlankNameIsShownUnderTheFieldOnlyAfterAPress) {
  ASSERT_TRUE(openForm());
  QTest::keyClicks(require<QLineEdit>("vesselLineEdit"), QStringLiteral("MV Corn"));
  // Spaces are typed so that the field is not empty but still counts as blank.
  QTest::keyClicks(require<QLineEdit>("nameLineEdit"), QStringLiteral("   "));
  EXPECT_FALSE(nameError()->isVisible()) << "typing validates nothing";
  QTest::mouseClick(createButton(), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(nameError()->isVisible());
  EXPECT_EQ(nameError()->text(), QStringLiteral("A job name is required"));
  // The click was on the button, so the focus must have been moved to the name field, where the
  // user can correct it straight away.
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("nameLineEdit"));
  EXPECT_EQ(nav().currentRoute()->name(), QString(routes::kStowageNew));
  EXPECT_EQ(count(QStringLiteral("jobs")), 0);
}

TEST_F(StowCreateJobScreenTest, CreatingReplacesTheFormWithTheNewJobsCard) {
  ASSERT_TRUE(openForm());
  QTest::keyClicks(require<QLineEdit>("nameLineEdit"), QStringLiteral("Corn 7"));
  QTest::keyClicks(require<QLineEdit>("vesselLineEdit"), QStringLiteral("MV Ocean Star"));
  QTest::keyClicks(require<QLineEdit>("portLineEdit"), QStringLiteral("Santos"));
  // The index counts from 0 while the list starts at "1", so index 8 picks nine holds. In the
  // units list, index 1 is "m3".
  require<QComboBox>("holdCountComboBox")->setCurrentIndex(8);
  require<QComboBox>("unitSystemComboBox")->setCurrentIndex(1);
  QTest::keyClicks(require<QLineEdit>("refNoLineEdit"), QStringLiteral("R-7"));

  // No events are processed between this click and the checks that follow. The save waits one turn
  // of the event loop before it writes, which is why the saving state can be seen here.
  QTest::mouseClick(createButton(), Qt::LeftButton);
  // Saving: the ring in place of the text, and further presses do nothing.
  EXPECT_TRUE(createButton()->text().isEmpty());
  EXPECT_FALSE(createButton()->isEnabled());
  // isVisibleTo asks whether the ring would show whenever the button does, so the answer does not
  // depend on the state of the window around them.
  EXPECT_TRUE(require<ProgressCircle>("createJobProgressCircle")->isVisibleTo(createButton()));
  // Tries both ways of sending the form again, the button and Return in a text field. The single
  // row counted in jobs at the end shows that neither started a second save.
  QTest::mouseClick(createButton(), Qt::LeftButton);
  QTest::keyClick(require<QLineEdit>("refNoLineEdit"), Qt::Key_Return);

  ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->name() == QString(routes::kStowageJob); }));
  // The card takes the form's place on the stack and is not put on top of it, so the stack has
  // three entries and the form's route is not among them.
  EXPECT_EQ(nav().routeNames(), (QStringList{"/", QString(routes::kStowage), QString(routes::kStowageJob)}));
  auto* card = qobject_cast<StowJobCardScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->controller()->job());
  EXPECT_EQ(card->controller()->job()->name, QStringLiteral("Corn 7"));
  // The card already has its job when it opens, but the holds are loaded afterwards, so their
  // number may be read only once loading is over.
  ASSERT_TRUE(waitUntil([&] { return !card->controller()->isLoading(); }));
  EXPECT_EQ(card->controller()->holdsCount(), 9);
  EXPECT_EQ(count(QStringLiteral("jobs")), 1);
  // Needs no WHERE, as the line above has shown that there is just one job.
  const DbRow data = db().queryFirst(QStringLiteral("SELECT * FROM stow_job_data")).value();
  EXPECT_EQ(data.asText(QStringLiteral("unit_system")), QStringLiteral("m3"));
  EXPECT_EQ(data.asText(QStringLiteral("loadport")), QStringLiteral("Santos"));

  nav().pop();
  processEvents();
  EXPECT_EQ(nav().routeNames(), (QStringList{"/", QString(routes::kStowage)})) << "the form is gone for good";
}

TEST_F(StowCreateJobScreenTest, EnterInATextFieldCreatesTheJob) {
  ASSERT_TRUE(openForm());
  QTest::keyClicks(require<QLineEdit>("nameLineEdit"), QStringLiteral("Barley"));
  QTest::keyClick(require<QLineEdit>("nameLineEdit"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->name() == QString(routes::kStowageJob); }));
  // The hold count was not touched, so the form's start value of 5 is what gets written.
  EXPECT_EQ(count(QStringLiteral("stow_holds")), 5);
}

TEST_F(StowCreateJobScreenTest, AFailingWriteShowsANoticeAndTheButtonComesBack) {
  ASSERT_TRUE(openForm());
  // Refuses the very first insert, the one into jobs, where the controller's test lets the job row
  // in and stops at the holds.
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_jobs BEFORE INSERT ON jobs BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  QTest::keyClicks(require<QLineEdit>("nameLineEdit"), QStringLiteral("Sugar"));
  QTest::mouseClick(createButton(), Qt::LeftButton);
  // The notice appears after the click has been handled, so the test waits for it. It is also the
  // sign that the save is over and the button may be checked.
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Could not create the job: the change could not be stored."));
  EXPECT_EQ(createButton()->text(), QStringLiteral("Create Job"));
  EXPECT_TRUE(createButton()->isEnabled());
  EXPECT_FALSE(find<ProgressCircle>("createJobProgressCircle")->isVisible());
  // The form stays open, so what was typed is not lost and the button can be pressed again.
  EXPECT_EQ(nav().currentRoute()->name(), QString(routes::kStowageNew));
}

// Pictures of the form untouched, refused for its blank name and filled in,
// saved with TW_SCREENSHOT_DIR set (skipped otherwise).
TEST_F(StowCreateJobScreenTest, FormPictures) {
  // A variable that is set but empty also skips the test.
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(openForm());
  saveScreenShots(shell.get(), QStringLiteral("stow_form_empty"));
  // The name is still blank, so this press brings up the error for the second picture and writes
  // nothing.
  QTest::mouseClick(createButton(), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("stow_form_refused"));
  require<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Wheat to Alexandria"));
  require<QLineEdit>("vesselLineEdit")->setText(QStringLiteral("MV Ocean Star"));
  require<QLineEdit>("refNoLineEdit")->setText(QStringLiteral("R-77"));
  // Index 6 is the entry "7", so the picture shows a hold count other than the start value.
  require<QComboBox>("holdCountComboBox")->setCurrentIndex(6);
  saveScreenShots(shell.get(), QStringLiteral("stow_form_filled"));
}

}  // namespace
}  // namespace tw::test
