// The certificate data screen on a real database: the first load, texts and
// the berthing staged and written together, the date-time rows with their
// pickers (range, nearest day, a dismissed time as midnight) and clear
// button, a job without its data row, a failed write, and the edit still
// written when the page goes away within the quiet period.

#include "core/database/staged_writer.h"
#include "ds_survey_data_fixture.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/ds_certificate_data_controller.h"
#include "modules/draft_survey/screens/ds_certificate_data_screen.h"
#include "screen_fixture.h"
#include "shared/widgets/date_time_pickers.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace tw;
using namespace std::chrono_literals;
using Controller = DsCertificateDataController;

namespace {

const QString kCertificateDataRoute = QStringLiteral("/test/certificate-data");

// Joins the database fixture with the one that opens screens. Tests of the controller alone use
// loaded(), and those of the screen use openScreen(); both work on the same rows and the same
// clock.
class DsCertificateDataTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  // Goes through the repository, which also creates the ds_job_data row. Tests that need a job
  // without that row use addJob() instead. The empty texts are stored as NULL, so stored() gives
  // \"null\" for them.
  long long makeJob() {
    const DsJobHeader header{QStringLiteral("Bulk Star 12"), QStringLiteral("MV Star"), QString(), QDate(2025, 3, 5),
                             DsOperation::loading};
    return DsJobRepository(app).createJob(header, QString(), QString(), QString()).id;
  }
  // Changes the row behind the controller's back, so it has to be called before the load. A column
  // name cannot be bound as a parameter and is put into the text, while the value is bound. For a
  // job without a row the update changes nothing.
  void setColumn(long long jobId, const char* column, DbValue value) {
    db().execute(QStringLiteral("UPDATE ds_job_data SET %1 = ? WHERE job_id = ?").arg(QLatin1String(column)),
                 {std::move(value), jobId});
  }
  // The column as text ("null" for NULL, "no row" without a row).
  QString stored(long long jobId, const char* column) {
    const auto row = db().queryFirst(
        QStringLiteral("SELECT %1 AS v FROM ds_job_data WHERE job_id = ?").arg(QLatin1String(column)), {jobId});
    if (!row) return QStringLiteral("no row");
    return row->asText(QStringLiteral("v")).value_or(QStringLiteral("null"));
  }
  // Lists the staged values as column=value in the order they were first staged. The local row
  // keeps the columns alive during the loop. A value that is not text is shown as null.
  QString pendingText(Controller* c) {
    QStringList parts;
    const DbRow pending = c->writer()->pending();
    for (const auto& [column, value] : pending.columns()) {
      parts << column + QLatin1Char('=') +
                   (std::holds_alternative<QString>(value) ? std::get<QString>(value) : QStringLiteral("null"));
    }
    return parts.join(QLatin1Char('|'));
  }
  Controller* makeController(long long jobId) { return new Controller(jobId, app, clock); }
  // Waits for the load, so the caller gets a filled controller and not one that is still reading.
  std::unique_ptr<Controller> loaded(long long jobId) {
    std::unique_ptr<Controller> c(makeController(jobId));
    test::awaitTask(c->load());
    return c;
  }
  // Registers a route whose factory builds the screen when it is opened, then lets the load
  // finish. Unless realTiming is set, the writer's interval becomes one hour, so that during a
  // test nothing is written except by an explicit flush or on leaving, and the staged values can
  // be inspected at leisure.
  DsCertificateDataScreen* openScreen(long long jobId, bool realTiming = false) {
    RouteTable table = test::pagesTable({QStringLiteral("/")});
    table.add(kCertificateDataRoute,
              [this, jobId](const RouteContext&) { return new DsCertificateDataScreen(jobId, makeController(jobId)); });
    useRoutes(std::move(table));
    auto* screen = open<DsCertificateDataScreen>(kCertificateDataRoute);
    // The interval is changed right after opening, before a test types anything, so no edit is
    // timed with the normal delay.
    if (screen && !realTiming) screen->controller()->writer()->setInterval(1h);
    test::processEvents();
    return screen;
  }
  // Now as the screen's clock has it, in local time.
  QDateTime localNow() const {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count(), Qt::LocalTime);
  }
  // The time picker opens some time after the date is answered, so its appearance has to be waited
  // for.
  bool waitForTimePicker() {
    return test::waitUntil([&] { return test::topDialog<TimePickerDialog>(nav()) != nullptr; });
  }
};

TEST_F(DsCertificateDataTest, TheFirstLoadFillsTheFormWithoutStagingAnything) {
  const long long job = makeJob();
  setColumn(job, "our_ref", QStringLiteral("R-17"));
  setColumn(job, "account", QStringLiteral("Ocean Grain"));
  setColumn(job, "chief_officer", QStringLiteral("A. Mate"));
  setColumn(job, "berthing", QStringLiteral("stbd_side"));
  setColumn(job, "eosp_at", QStringLiteral("2024-03-05T14:30:45.000"));
  auto c = loaded(job);
  EXPECT_FALSE(c->isLoading());
  EXPECT_EQ(c->text(Controller::OurRef), QStringLiteral("R-17"));
  EXPECT_EQ(c->text(Controller::Client), QStringLiteral("Ocean Grain"));
  // A column that is NULL reads as an empty text.
  EXPECT_EQ(c->text(Controller::Cargo), QString());
  EXPECT_EQ(c->text(Controller::ChiefOfficer), QStringLiteral("A. Mate"));
  EXPECT_EQ(c->berthingIndex(), 2);
  EXPECT_EQ(Controller::berthingEntries().at(2), QStringLiteral("Berthed starboardside to"));
  // The stored 14:30:45 is shown to the minute as 14:30.
  EXPECT_EQ(Controller::timeText(c->time(Controller::EndOfSeaPassage)), QStringLiteral("2024-03-05 14:30"));
  EXPECT_EQ(Controller::timeText(c->time(Controller::AllFast)), QStringLiteral("Not recorded"));
  // Filling the form must not count as an edit, or opening the page would by itself cause a write.
  EXPECT_FALSE(c->writer()->hasPending());
}

TEST_F(DsCertificateDataTest, EditsAreStagedTogetherAndWrittenAsTheRowStoresThem) {
  const long long job = makeJob();
  setColumn(job, "master", QStringLiteral("J. Smith"));
  setColumn(job, "berthing", QStringLiteral("port_side"));
  auto c = loaded(job);
  // Texts are trimmed when they are staged: \"  Ocean Grain \" becomes \"Ocean Grain\", and the
  // three blanks for the master become null, which erases the stored J. Smith.
  c->editText(Controller::Client, QStringLiteral("  Ocean Grain "));
  c->editText(Controller::Cargo, QStringLiteral("Wheat in bulk"));
  c->editText(Controller::Master, QStringLiteral("   "));
  c->chooseBerthing(3);
  // A date without a time becomes midnight. With a time, the seconds are dropped, so 07:04:59
  // below is staged as 07:04:00.
  c->setTime(Controller::Commenced, Controller::combine(QDate(2024, 3, 5), std::nullopt));
  c->setTime(Controller::Completed, Controller::combine(QDate(2024, 3, 6), QTime(7, 4, 59)));
  // All six edits wait in one row, in the order they were made, and nothing reaches the database
  // before the flush.
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("account=Ocean Grain|cargo_description=Wheat in bulk|master=null|"
                                                 "berthing=anchored|commenced_at=2024-03-05T00:00:00.000|"
                                                 "completed_at=2024-03-06T07:04:00.000"));
  EXPECT_TRUE(test::awaitTask(c->writer()->flush()));
  EXPECT_EQ(stored(job, "account"), QStringLiteral("Ocean Grain"));
  EXPECT_EQ(stored(job, "cargo_description"), QStringLiteral("Wheat in bulk"));
  EXPECT_EQ(stored(job, "master"), QStringLiteral("null"));
  EXPECT_EQ(stored(job, "berthing"), QStringLiteral("anchored"));
  EXPECT_EQ(stored(job, "commenced_at"), QStringLiteral("2024-03-05T00:00:00.000"));
  EXPECT_EQ(stored(job, "completed_at"), QStringLiteral("2024-03-06T07:04:00.000"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log")), 0) << "nothing is logged";

  // "Not recorded" and a cleared time store none.
  c->chooseBerthing(0);
  c->setTime(Controller::Commenced, std::nullopt);
  test::awaitTask(c->writer()->flush());
  EXPECT_EQ(stored(job, "berthing"), QStringLiteral("null"));
  EXPECT_EQ(stored(job, "commenced_at"), QStringLiteral("null"));
  // What was stored reads back as it was picked.
  auto again = loaded(job);
  EXPECT_EQ(Controller::timeText(again->time(Controller::Completed)), QStringLiteral("2024-03-06 07:04"));
  EXPECT_EQ(again->text(Controller::Client), QStringLiteral("Ocean Grain"));
}

TEST_F(DsCertificateDataTest, ThePickersOpenWithinTheirRangeOnTheHeldTimeOrNow) {
  const long long job = makeJob();
  setColumn(job, "pilot_on_board_at", QStringLiteral("2024-11-02T09:15:00.000"));
  auto c = loaded(job);
  EXPECT_EQ(Controller::firstPickableDate(), QDate(2020, 1, 1));
  // The end of the range moves with the clock, while its start is a fixed day.
  EXPECT_EQ(c->lastPickableDate(), localNow().addDays(365).date());
  // A field without a time starts at the present moment. The exact comparison needs a clock that
  // stands still between the two readings.
  EXPECT_EQ(c->pickerStart(Controller::AllFast), localNow());
  EXPECT_EQ(c->pickerStart(Controller::PilotOnBoard), QDateTime(QDate(2024, 11, 2), QTime(9, 15), Qt::LocalTime));
}

TEST_F(DsCertificateDataTest, AJobWithoutItsDataRowSaysSoAndItsFirstWriteCreatesTheRow) {
  // Unlike makeJob(), this leaves the job without a ds_job_data row.
  const long long job = addJob();
  std::unique_ptr<Controller> c(makeController(job));
  // The spy is connected before the load because the notice is sent while loading.
  QSignalSpy notices(c.get(), &Controller::notice);
  test::awaitTask(c->load());
  EXPECT_FALSE(c->isLoading());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("This job is missing its vessel data record."));
  c->editText(Controller::OurRef, QStringLiteral("R-1"));
  EXPECT_TRUE(test::awaitTask(c->writer()->flush()));
  EXPECT_EQ(stored(job, "our_ref"), QStringLiteral("R-1"));
  // The density was never staged, so 1.025 is what a newly created row gets. It shows that the
  // first write makes a full row with its defaults, not just the edited column.
  EXPECT_EQ(db().queryFirst(QStringLiteral("SELECT table_density FROM ds_job_data WHERE job_id = ?"), {job})
                ->asDouble(QStringLiteral("table_density")),
            1.025);
}

TEST_F(DsCertificateDataTest, AFailedWriteKeepsTheValuesForTheNextOne) {
  env.expectUncaughtErrors();
  const long long job = makeJob();
  auto c = loaded(job);
  QSignalSpy notices(c.get(), &Controller::notice);
  // The trigger makes each UPDATE on the table fail inside SQLite, which gives a real database
  // error without touching the writer.
  db().execute(
      QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ds_job_data "
                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  c->editText(Controller::Master, QStringLiteral("J. Smith"));
  // A failed write is told by the result false and one notice. The value stays pending, so the
  // next write can carry it.
  EXPECT_FALSE(test::awaitTask(c->writer()->flush()));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0][0].toString().startsWith(QStringLiteral("Changes not saved: ")));
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("master=J. Smith"));
  // Has to go before the controller does, since the write on leaving would be refused as well.
  db().execute(QStringLiteral("DROP TRIGGER refuse"));
  // Leaving writes what the failure kept.
  c.reset();
  EXPECT_EQ(stored(job, "master"), QStringLiteral("J. Smith"));
}

// -- The screen -----------------------------------------------------------

TEST_F(DsCertificateDataTest, ScreenTypingAndTheBerthingAreStagedForOneWrite) {
  const long long job = makeJob();
  setColumn(job, "cargo_description", QStringLiteral("Maize"));
  DsCertificateDataScreen* screen = openScreen(job);
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLineEdit>("cargoLineEdit")->text(), QStringLiteral("Maize"));
  EXPECT_EQ(find<QComboBox>("berthingComboBox")->currentText(), QStringLiteral("Not recorded"));
  // Typing stages the column again with each key, yet it counts as one pending value holding the
  // last text.
  QTest::keyClicks(find<QLineEdit>("clientLineEdit"), QStringLiteral("Ocean Grain"));
  auto* cargo = find<QLineEdit>("cargoLineEdit");
  // With the old text selected, the typed blank replaces Maize. A lone blank is trimmed to nothing
  // and staged as null.
  cargo->selectAll();
  QTest::keyClicks(cargo, QStringLiteral(" "));
  auto* berthing = find<QComboBox>("berthingComboBox");
  // The box needs the focus to receive the keys; End then chooses its last entry and Home its
  // first.
  berthing->setFocus();
  QTest::keyClick(berthing, Qt::Key_End);
  EXPECT_EQ(berthing->currentText(), QStringLiteral("Anchored"));
  EXPECT_EQ(pendingText(screen->controller()),
            QStringLiteral("account=Ocean Grain|cargo_description=null|berthing=anchored"));
  QTest::keyClick(berthing, Qt::Key_Home);
  // Choosing Not recorded again stages null over anchored and keeps the column pending, although
  // the database holds NULL already. The staged values are not compared with the stored ones.
  EXPECT_EQ(pendingText(screen->controller()),
            QStringLiteral("account=Ocean Grain|cargo_description=null|berthing=null"));
}

TEST_F(DsCertificateDataTest, ScreenPicksADateWithTheTimeDismissedAndClearsIt) {
  const long long job = makeJob();
  DsCertificateDataScreen* screen = openScreen(job);
  auto* value = find<QLabel>("commencedValueLabel");
  auto* clear = find<QToolButton>("commencedClearButton");
  auto* pick = find<QToolButton>("commencedPickButton");
  EXPECT_EQ(value->text(), QStringLiteral("Not recorded"));
  EXPECT_FALSE(clear->isVisible()) << "nothing to clear";
  EXPECT_EQ(pick->toolTip(), QStringLiteral("Pick date and time"));

  // Dismissing the date picker changes nothing.
  QTest::mouseClick(pick, Qt::LeftButton);
  // The click returns before the dialog is up, so the test waits for it before asking for its
  // range.
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  EXPECT_EQ(datePickerRange(), std::make_pair(QDate(2020, 1, 1), localNow().addDays(365).date()));
  EXPECT_EQ(datePickerDay(), localNow().date());
  ASSERT_TRUE(dismissPicker());
  test::processEvents();
  // Giving up on the date ends the whole step: no time picker follows and nothing is staged.
  EXPECT_FALSE(test::topDialog<QDialog>(nav()));
  EXPECT_FALSE(screen->controller()->writer()->hasPending());

  // 5 March 2024 with the time picker dismissed: midnight.
  QTest::mouseClick(pick, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  ASSERT_TRUE(answerDatePicker(QDate(2024, 3, 5)));
  ASSERT_TRUE(waitForTimePicker());
  ASSERT_TRUE(dismissPicker());
  // The value is staged a moment after the time picker closes, so the label is read only once the
  // writer has it.
  ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->writer()->hasPending(); }));
  EXPECT_EQ(value->text(), QStringLiteral("2024-03-05 00:00"));
  EXPECT_TRUE(clear->isVisible());
  // Needed because the one-hour interval would keep the value from being written during the test.
  test::awaitTask(screen->controller()->writer()->flush());
  EXPECT_EQ(stored(job, "commenced_at"), QStringLiteral("2024-03-05T00:00:00.000"));

  // Clearing.
  QTest::mouseClick(clear, Qt::LeftButton);
  // Clearing asks nothing and shows at once; the stored time disappears with the next write.
  EXPECT_EQ(value->text(), QStringLiteral("Not recorded"));
  EXPECT_FALSE(clear->isVisible());
  test::awaitTask(screen->controller()->writer()->flush());
  EXPECT_EQ(stored(job, "commenced_at"), QStringLiteral("null"));
}

TEST_F(DsCertificateDataTest, ScreenPickerOpensOnTheHeldTimeOrTheNearestDayItOffers) {
  const long long job = makeJob();
  setColumn(job, "all_fast_at", QStringLiteral("2019-06-01T10:20:00.000"));
  setColumn(job, "eosp_at", QStringLiteral("2024-03-05T14:30:00.000"));
  DsCertificateDataScreen* screen = openScreen(job);
  QTest::mouseClick(find<QToolButton>("allFastPickButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  // The held 2019-06-01 lies before the first day on offer, 2020-01-01, so the picker opens on
  // that one.
  EXPECT_EQ(datePickerDay(), QDate(2020, 1, 1)) << "a held day before the range opens on its first day";
  ASSERT_TRUE(dismissPicker());
  test::processEvents();

  QTest::mouseClick(find<QToolButton>("eospPickButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<DatePickerDialog>(nav()) != nullptr; }));
  EXPECT_EQ(datePickerDay(), QDate(2024, 3, 5));
  ASSERT_TRUE(answerDatePicker(QDate(2024, 3, 6)));
  ASSERT_TRUE(waitForTimePicker());
  // The time starts from the held 14:30 although another day was just chosen.
  EXPECT_EQ(test::topDialog<TimePickerDialog>(nav())->timeEdit()->time(), QTime(14, 30));
  ASSERT_TRUE(answerTimePicker(QTime(16, 45)));
  ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->writer()->hasPending(); }));
  EXPECT_EQ(find<QLabel>("eospValueLabel")->text(), QStringLiteral("2024-03-06 16:45"));
  // Only this field is pending, which also shows that dismissing the picker of the other one did
  // not store the adjusted day.
  EXPECT_EQ(pendingText(screen->controller()), QStringLiteral("eosp_at=2024-03-06T16:45:00.000"));
}

TEST_F(DsCertificateDataTest, ScreenClosedWithinTheQuietPeriodStillWrites) {
  long long job = makeJob();
  DsCertificateDataScreen* screen = openScreen(job, true);
  QTest::keyClicks(find<QLineEdit>("masterLineEdit"), QStringLiteral("J. Smith"));
  // Leaves while the quiet period is still running, so the timer has had no chance to write.
  QTest::mouseClick(test::findIn<QToolButton>(screen, "backButton"), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(stored(job, "master"), QStringLiteral("J. Smith"));

  job = makeJob();
  openScreen(job, true);
  QTest::keyClicks(find<QLineEdit>("chiefEngineerLineEdit"), QStringLiteral("P. Engine"));
  shell.reset();  // the window closing
  // Read without waiting, so the write must be complete by the time the shell is gone. The first
  // half of the test covers the same rule for going back.
  EXPECT_EQ(stored(job, "chief_engineer"), QStringLiteral("P. Engine"));
}

TEST_F(DsCertificateDataTest, ScreenWritesOnceAfterTheQuietPeriod) {
  const long long job = makeJob();
  openScreen(job, true);
  QTest::keyClicks(find<QLineEdit>("ourRefLineEdit"), QStringLiteral("R-17"));
  EXPECT_EQ(stored(job, "our_ref"), QStringLiteral("null"));
  // The wait ends with the first write. The next line then asks for the whole text, so a write
  // made halfway through the typing, with just \"R\" in it, would fail the test.
  EXPECT_TRUE(test::waitUntil([&] { return stored(job, "our_ref") != QStringLiteral("null"); }));
  EXPECT_EQ(stored(job, "our_ref"), QStringLiteral("R-17"));
}

TEST_F(DsCertificateDataTest, ScreenPairsTheFieldsWhenWideAndStacksThemWhenNarrow) {
  const long long job = makeJob();
  DsCertificateDataScreen* screen = openScreen(job);
  ASSERT_TRUE(screen->isWide());
  // Two fields form a pair when they have the same parent and that parent is a twoColumnRow.
  // Sharing some other container, as the stacked fields do, does not count.
  const auto sameRow = [&](const char* a, const char* b) {
    QWidget* first = find<QWidget>(a);
    QWidget* second = find<QWidget>(b);
    return first->parentWidget() == second->parentWidget() &&
           first->parentWidget()->objectName() == QLatin1String("twoColumnRow");
  };
  EXPECT_TRUE(sameRow("ourRefFieldWidget", "clientFieldWidget"));
  EXPECT_TRUE(sameRow("cargoFieldWidget", "berthingFieldWidget"));
  EXPECT_TRUE(sameRow("masterFieldWidget", "chiefEngineerFieldWidget"));
  EXPECT_TRUE(sameRow("eospFieldWidget", "pilotOnBoardFieldWidget"));
  EXPECT_FALSE(sameRow("chiefOfficerFieldWidget", "eospFieldWidget")) << "groups are paired on their own";

  shell->resize(640, 700);
  // The new layout is applied while events are processed, so the fields must not be checked before
  // that.
  test::processEvents();
  EXPECT_FALSE(screen->isWide());
  EXPECT_FALSE(sameRow("ourRefFieldWidget", "clientFieldWidget"));
  // In the stacked form the order from left to right becomes top to bottom.
  EXPECT_LT(find<QWidget>("ourRefFieldWidget")->y(), find<QWidget>("clientFieldWidget")->y());
  EXPECT_TRUE(find<QLineEdit>("clientLineEdit")->isVisible());
}

TEST_F(DsCertificateDataTest, ScreenForAJobWithoutItsDataRowShowsTheNotice) {
  const long long job = addJob();
  openScreen(job);
  EXPECT_EQ(noticeText(), QStringLiteral("This job is missing its vessel data record."));
  // The form stays in place beside the notice, since the first edit can still create the missing
  // row.
  EXPECT_TRUE(find<QLineEdit>("ourRefLineEdit")->isVisible());
}

}  // namespace
