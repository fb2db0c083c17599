// The calculation data screen on a real database: typed numbers staged and
// written together, "Required", the entry log rows of each written change,
// the constant's label by operation, the one-time fill from the particulars,
// restoring a logged value, a job without its data row, a failed write, and
// every way of leaving writing what is staged.

#include "core/database/staged_writer.h"
#include "ds_survey_data_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/ds_calculation_data_controller.h"
#include "modules/draft_survey/screens/ds_calculation_data_screen.h"
#include "screen_fixture.h"
#include "shell/kit_dialog.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tw;
using namespace std::chrono_literals;
using Field = DsCalculationDataController::Field;

namespace {

// Both openers register the screen under this path beside a plain "/" page, so a test can tell
// from the route name whether the screen is still on top or has closed.
const QString kCalculationDataRoute = QStringLiteral("/test/calculation-data");

// A database that answers late: the controller's reads wait until the test
// lets them through.
class HeldBackController final : public DsCalculationDataController {
 public:
  using DsCalculationDataController::DsCalculationDataController;
  // Both flags are polled every 5 ms by the overrides below. They have to be set before the load
  // begins, and setting one back to false lets that read go on at its next poll.
  bool rowHeld = false;
  bool particularsHeld = false;

 protected:
  // The controller can be deleted while this coroutine sleeps, so the QPointer is checked after
  // every wake-up before a member is touched. Deletion also ends the loop, and the read then gives
  // an empty RowRead instead of calling the base class on a dead object.
  QCoro::Task<RowRead> readRow() override {
    QPointer<HeldBackController> self(this);
    while (self && self->rowHeld) co_await QCoro::sleepFor(5ms);
    if (!self) co_return RowRead{};
    QCoro::Task<RowRead> reading = DsCalculationDataController::readRow();
    co_return co_await std::move(reading);
  }
  // Waits in the same way as readRow(), but on its own flag, so a test can let the row through and
  // hold only the particulars. A controller deleted meanwhile gives no particulars.
  QCoro::Task<std::optional<VesselDetails>> readParticulars() override {
    QPointer<HeldBackController> self(this);
    while (self && self->particularsHeld) co_await QCoro::sleepFor(5ms);
    if (!self) co_return std::nullopt;
    QCoro::Task<std::optional<VesselDetails>> reading = DsCalculationDataController::readParticulars();
    co_return co_await std::move(reading);
  }
};

// Controller tests work on loaded() and call the controller directly, while screen tests go
// through openScreen() or openHeldBack(), whose route builders make the controller together with
// the screen. What was really written is read back from the database with stored() and logRows().
class DsCalculationDataTest : public test::DsSurveyDataTest, protected test::ScreenFixture {
 protected:
  // A job with its data row as a new job has it (table density 1.025).
  long long makeJob(DsOperation operation = DsOperation::loading) {
    // The job is made through the repository because that also creates its ds_job_data row. Tests
    // that need a job without that row use addJob() instead.
    const DsJobHeader header{QStringLiteral("Bulk Star 12"), QStringLiteral("MV Star"), QString(), QDate(2025, 3, 5),
                             operation};
    return DsJobRepository(app).createJob(header, QString(), QString(), QString()).id;
  }
  // Writes straight to the table, past the controller, so the value leaves no entry log row. Call
  // it before the controller loads, so that it counts as the stored value. The column name is
  // spliced into the SQL because a name cannot be bound; pass literals only.
  void setColumn(long long jobId, const char* column, DbValue value) {
    db().execute(QStringLiteral("UPDATE ds_job_data SET %1 = ? WHERE job_id = ?").arg(QLatin1String(column)),
                 {std::move(value), jobId});
  }
  // A missing row and a NULL column both come back as nullopt, so this alone cannot show that the
  // row exists.
  std::optional<double> stored(long long jobId, const char* column) {
    const auto row = db().queryFirst(
        QStringLiteral("SELECT %1 AS v FROM ds_job_data WHERE job_id = ?").arg(QLatin1String(column)), {jobId});
    return row ? row->asDouble(QStringLiteral("v")) : std::nullopt;
  }
  // The job's entry log as "key: old -> new", oldest first.
  QStringList logRows(long long jobId) {
    // The field key in the log is the label shown on the screen, such as "LBP (m)", so changing a
    // label changes the texts expected here. A NULL old or new value reads as "none".
    QStringList rows;
    for (const DbRow& row : db().query(
             QStringLiteral("SELECT field_key, old_value, new_value FROM ds_entry_log WHERE job_id = ? ORDER BY id"),
             {jobId})) {
      rows << QStringLiteral("%1: %2 -> %3")
                  .arg(row.asText(QStringLiteral("field_key")).value_or(QStringLiteral("?")),
                       row.asText(QStringLiteral("old_value")).value_or(QStringLiteral("none")),
                       row.asText(QStringLiteral("new_value")).value_or(QStringLiteral("none")));
    }
    return rows;
  }
  // The trigger fires when an existing row is updated and does not stop an insert, so the job must
  // already have its data row. The message "disk is full" is the text a test later looks for among
  // the reported errors.
  void makeWritesFail() {
    db().execute(
        QStringLiteral("CREATE TRIGGER refuse_job_data BEFORE UPDATE ON ds_job_data "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  }
  void letWritesThrough() { db().execute(QStringLiteral("DROP TRIGGER refuse_job_data")); }

  // Returns a bare pointer that the caller must take over: loaded() wraps it in a unique_ptr, and
  // the route builder hands it to the screen.
  DsCalculationDataController* makeController(long long jobId) {
    return new DsCalculationDataController(jobId, app, clock, labelSource());
  }
  // Returns after load() has finished, so the fill from the particulars is already done too. A
  // test that has to see signals sent during loading must make the controller itself and attach
  // its spy first.
  std::unique_ptr<DsCalculationDataController> loaded(long long jobId) {
    std::unique_ptr<DsCalculationDataController> c(makeController(jobId));
    test::awaitTask(c->load());
    return c;
  }

  // The screen pushed as the job card pushes it, its writes held back until
  // the test flushes them (unless realTiming).
  DsCalculationDataScreen* openScreen(long long jobId, bool realTiming = false) {
    // The pages table supplies "/", the page the navigator is back on once the screen has closed.
    RouteTable table = test::pagesTable({QStringLiteral("/")});
    table.add(kCalculationDataRoute,
              [this, jobId](const RouteContext&) { return new DsCalculationDataScreen(jobId, makeController(jobId)); });
    useRoutes(std::move(table));
    auto* screen = open<DsCalculationDataScreen>(kCalculationDataRoute);
    // With an interval of one hour the quiet period cannot end during a test, so staged values
    // stay in the writer and can be looked at. With realTiming the writer keeps its own interval
    // and writes by itself.
    if (screen && !realTiming) screen->controller()->writer()->setInterval(1h);
    // Tests read the fields as soon as this returns, so pending events, the load among them, are
    // given their turn here.
    test::processEvents();
    return screen;
  }
  // The screen over a controller whose reads wait while held.
  DsCalculationDataScreen* openHeldBack(long long jobId, HeldBackController*& controller, bool rowHeld,
                                        bool particularsHeld) {
    RouteTable table = test::pagesTable({QStringLiteral("/")});
    table.add(kCalculationDataRoute, [this, jobId, &controller, rowHeld, particularsHeld](const RouteContext&) {
      controller = new HeldBackController(jobId, app, clock, labelSource());
      // The flags are set before the screen receives the controller, so the first read already
      // finds them. Set after opening, they could come too late to hold anything back.
      controller->rowHeld = rowHeld;
      controller->particularsHeld = particularsHeld;
      return new DsCalculationDataScreen(jobId, controller);
    });
    useRoutes(std::move(table));
    auto* screen = open<DsCalculationDataScreen>(kCalculationDataRoute);
    if (screen) screen->controller()->writer()->setInterval(1h);
    test::processEvents();
    return screen;
  }
  // Gives length, beam and lightship, so each of the three ship fields has something to be filled
  // with. The server id is built from the job id, which keeps the rows of several jobs in one test
  // apart.
  void addParticulars(long long jobId) {
    db().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, lbp, beam, lightship, created_at, "
                                "updated_at) VALUES (?, ?, 180, 32.26, 9000, 't', 't')"),
                 {jobId, QStringLiteral("v-%1").arg(jobId)});
  }
  // Lists the staged columns as "lbp=98.5|breadth=null". A value that is not a double prints as
  // "null", and QString::number keeps six significant digits, so 189.99 is shown whole but
  // 12345.67 would read 12345.7.
  QString pendingText(DsCalculationDataController* c) {
    QStringList parts;
    // The row is held in a local so that the columns looped over below belong to an object that
    // lives through the whole loop.
    const DbRow pending = c->writer()->pending();
    for (const auto& [column, value] : pending.columns()) {
      parts << column + QLatin1Char('=') +
                   (std::holds_alternative<double>(value) ? QString::number(std::get<double>(value))
                                                          : QStringLiteral("null"));
    }
    return parts.join(QLatin1Char('|'));
  }
};

TEST_F(DsCalculationDataTest, TypedNumbersAreStagedTogetherAndLoggedWhenWritten) {
  const long long job = makeJob();
  // A stored breadth gives the later clearing an old value, so it is logged as a change from 32.26
  // to none.
  setColumn(job, "breadth", 32.26);
  auto c = loaded(job);
  EXPECT_FALSE(c->isLoading());
  EXPECT_EQ(c->text(Field::TableDensity), QStringLiteral("1.025"));
  EXPECT_EQ(c->text(Field::Breadth), QStringLiteral("32.26"));
  EXPECT_EQ(c->text(Field::Lbp), QString());
  EXPECT_EQ(c->errorText(Field::Lbp), QStringLiteral("Required"));
  EXPECT_EQ(c->errorText(Field::KeelPlate), QString()) << "only the required card's fields";
  EXPECT_EQ(c->baselineText(Field::TableDensity), QStringLiteral("1.025"));

  c->editText(Field::Lbp, QStringLiteral("98,5"), dsParse(QStringLiteral("98,5")));
  // Text of blanks alone counts as an empty field, not as an unreadable one: null is staged in
  // place of 32.26 and the field shows "Required".
  c->editText(Field::Breadth, QStringLiteral("   "), dsParse(QStringLiteral("   ")));
  c->editText(Field::KeelPlate, QStringLiteral("1.2.3"), std::nullopt);  // as its field gives it
  EXPECT_EQ(c->errorText(Field::Lbp), QString());
  EXPECT_EQ(c->errorText(Field::Breadth), QStringLiteral("Required"));
  // "1.2.3" is not a number: its field stands for the stored keel plate
  // (none), which is all that is staged for it.
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("lbp=98.5|breadth=null|keel_plate_m=null"));
  EXPECT_TRUE(c->writer()->isScheduled());

  EXPECT_TRUE(test::awaitTask(c->leave()));
  EXPECT_EQ(stored(job, "lbp"), 98.5);
  EXPECT_EQ(stored(job, "breadth"), std::nullopt);
  // Three columns were staged but two are logged: the keel plate went from none to none, which is
  // no change.
  EXPECT_EQ(logRows(job),
            (QStringList{QStringLiteral("LBP (m): none -> 98.5"), QStringLiteral("Breadth (m): 32.26 -> none")}));
}

TEST_F(DsCalculationDataTest, OneEntryForAChangedDensityAndNoneForAValueSetBack) {
  const long long job = makeJob();
  auto c = loaded(job);
  c->editText(Field::TableDensity, QStringLiteral("1.02"), dsParse(QStringLiteral("1.02")));
  // flush() writes at once, without waiting for the quiet period. From here on 1.02 is the value
  // that later changes are compared with, not the 1.025 first loaded.
  test::awaitTask(c->writer()->flush());
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("Hydrostatic table density: 1.025 -> 1.02")});
  // Away and back to the value last written within one quiet period.
  c->editText(Field::TableDensity, QStringLiteral("1.03"), dsParse(QStringLiteral("1.03")));
  // Values are compared as numbers, not as text: "1.020" reads as 1.02, equal to what was last
  // written, so replacing the staged 1.03 with it leaves nothing to log.
  c->editText(Field::TableDensity, QStringLiteral("1.020"), dsParse(QStringLiteral("1.020")));
  test::awaitTask(c->writer()->flush());
  EXPECT_EQ(logRows(job).size(), 1);
  EXPECT_EQ(stored(job, "table_density"), 1.02);
}

// Both operations store the constant in the same column, declared_constant, and differ in the
// label. As the label is also the log key, canRestore() accepts an entry under this job's label
// and refuses one under the other.
TEST_F(DsCalculationDataTest, TheConstantIsLabelledAndLoggedByTheJobsOperation) {
  const struct {
    DsOperation operation;
    const char* label;
    const char* other;
  } cases[] = {{DsOperation::loading, "Declared constant (mt)", "Loadport constant (mt)"},
               {DsOperation::discharge, "Loadport constant (mt)", "Declared constant (mt)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a job of its own, so the log holds just the one entry of that case.
    const long long job = makeJob(c.operation);
    auto controller = loaded(job);
    EXPECT_EQ(controller->label(Field::Constant), QLatin1String(c.label));
    EXPECT_EQ(controller->isDischarge(), c.operation == DsOperation::discharge);
    controller->editText(Field::Constant, QStringLiteral("-12,5"), dsParse(QStringLiteral("-12,5")));
    test::awaitTask(controller->writer()->flush());
    EXPECT_EQ(stored(job, "declared_constant"), -12.5);
    EXPECT_EQ(logRows(job), QStringList{QLatin1String(c.label) + QStringLiteral(": none -> -12.5")});
    EXPECT_TRUE(controller->canRestore(QLatin1String(c.label)));
    EXPECT_FALSE(controller->canRestore(QLatin1String(c.other))) << "an entry under the other label stays";
  }
}

// The three ship fields cover the three cases of the fill: LBP is empty and gets 180, breadth
// already holds 30 and keeps it against a beam of 32.26, and lightship is empty but the
// particulars have none either.
TEST_F(DsCalculationDataTest, EmptyShipDataIsFilledOnceFromTheParticularsWithoutLogOrUndo) {
  const long long job = makeJob();
  setColumn(job, "breadth", 30.0);
  db().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, lbp, beam, lightship, created_at, "
                              "updated_at) VALUES (?, 'v-1', 180, 32.26, NULL, 't', 't')"),
               {job});
  auto c = loaded(job);
  EXPECT_EQ(c->text(Field::Lbp), QStringLiteral("180.0"));
  EXPECT_EQ(c->text(Field::Breadth), QStringLiteral("30.0")) << "a stored value stays";
  EXPECT_EQ(c->text(Field::Lightship), QString()) << "nothing to fill it with";
  EXPECT_EQ(stored(job, "lbp"), 180.0);
  EXPECT_EQ(stored(job, "breadth"), 30.0);
  // The baseline is what undo goes back to. It moves along with the fill; if it stayed empty, the
  // screen would offer to undo a value the surveyor did not type.
  EXPECT_EQ(c->baselineText(Field::Lbp), QStringLiteral("180.0")) << "no undo back to empty";
  EXPECT_FALSE(c->writer()->hasPending());
  EXPECT_TRUE(logRows(job).isEmpty());

  // Written once: a second visit finds the value stored and writes nothing.
  const auto stamp = db().queryFirst(QStringLiteral("SELECT updated_at FROM ds_job_data WHERE job_id = ?"), {job});
  // The clock is moved on so that a second write would leave a different updated_at. Without this
  // step the two stamps could be equal even if the row had been written again.
  clock->advance(5s);
  auto again = loaded(job);
  EXPECT_EQ(again->text(Field::Lbp), QStringLiteral("180.0"));
  EXPECT_EQ(db().queryFirst(QStringLiteral("SELECT updated_at FROM ds_job_data WHERE job_id = ?"), {job})
                ->asText(QStringLiteral("updated_at")),
            stamp->asText(QStringLiteral("updated_at")));
}

TEST_F(DsCalculationDataTest, RestoringALightshipEntryWritesLogsAndReloads) {
  const long long job = makeJob();
  setColumn(job, "lightship", 9876.5);
  auto c = loaded(job);
  c->editText(Field::Lightship, QStringLiteral("9900"), dsParse(QStringLiteral("9900")));
  test::awaitTask(c->writer()->flush());
  const std::vector<DsEntryLogEntry> entries = c->jobEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].fieldKey, QStringLiteral("Lightship (mt)"));

  // The spy is attached after the edit and its flush, so it counts only what restore() sends.
  QSignalSpy replaced(c.get(), &DsCalculationDataController::textsReplaced);
  // Restoring goes back to the entry's old value: the entry reads 9876.5 -> 9900.0, so 9876.5 is
  // written. That write is logged like any other change, which adds a second row and leaves the
  // first in place.
  test::awaitTask(c->restore(entries[0]));
  EXPECT_EQ(c->text(Field::Lightship), QStringLiteral("9876.5"));
  EXPECT_EQ(stored(job, "lightship"), 9876.5);
  EXPECT_EQ(logRows(job), (QStringList{QStringLiteral("Lightship (mt): 9876.5 -> 9900.0"),
                                       QStringLiteral("Lightship (mt): 9900.0 -> 9876.5")}));
  EXPECT_EQ(c->baselineText(Field::Lightship), QStringLiteral("9876.5")) << "the form was loaded again";
  EXPECT_GE(replaced.size(), 2);

  // An entry of no field of this screen is left alone.
  DsEntryLogEntry foreign = entries[0];
  foreign.fieldKey = QStringLiteral("Fwd P");
  test::awaitTask(c->restore(foreign));
  EXPECT_EQ(logRows(job).size(), 2);
}

TEST_F(DsCalculationDataTest, AJobWithoutItsDataRowSaysSoAndItsFirstWriteCreatesTheRow) {
  const long long job = addJob();
  std::unique_ptr<DsCalculationDataController> c(makeController(job));
  // The notice is sent while load() runs, so the spy must be attached before it. That is why
  // loaded() is not used here.
  QSignalSpy notices(c.get(), &DsCalculationDataController::notice);
  test::awaitTask(c->load());
  EXPECT_FALSE(c->isLoading());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("This job is missing its vessel data record."));
  EXPECT_EQ(c->text(Field::TableDensity), QString());

  c->editText(Field::Lbp, QStringLiteral("180"), dsParse(QStringLiteral("180")));
  EXPECT_TRUE(test::awaitTask(c->leave()));
  const auto row = db().queryFirst(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {job});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asDouble(QStringLiteral("lbp")), 180.0);
  // Only LBP was typed, and the density field was empty, yet the new row has the table density
  // 1.025. It is not logged: the entry below is for LBP alone.
  EXPECT_EQ(row->asDouble(QStringLiteral("table_density")), 1.025);
  EXPECT_EQ(row->asText(QStringLiteral("server_id")).value_or(QString()).size(), 36);
  EXPECT_TRUE(row->asText(QStringLiteral("created_at")).has_value());
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("LBP (m): none -> 180.0")});
}

TEST_F(DsCalculationDataTest, AFailedWriteKeepsTheValuesAndSaysSo) {
  // The failed write also reaches the environment as an uncaught error, so the test announces this
  // before causing it and looks at the error itself further down.
  env.expectUncaughtErrors();
  const long long job = makeJob();
  auto c = loaded(job);
  QSignalSpy notices(c.get(), &DsCalculationDataController::notice);
  // Set after loading, so that the update refused is the one caused by the edit below.
  makeWritesFail();
  c->editText(Field::KeelPlate, QStringLiteral("0.02"), dsParse(QStringLiteral("0.02")));
  EXPECT_FALSE(test::awaitTask(c->leave())) << "back stays on the page";
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Changes not saved: the change could not be stored."))
      << "the surveyor's words, not the database's";
  ASSERT_FALSE(env.uncaughtErrors().isEmpty());
  EXPECT_TRUE(env.uncaughtErrors().constFirst().contains(QStringLiteral("disk is full")));
  // The value is still staged after the failure and nothing was logged for it. That lets the
  // second leave() below write the same edit without it being typed again.
  EXPECT_EQ(pendingText(c.get()), QStringLiteral("keel_plate_m=0.02"));
  EXPECT_TRUE(logRows(job).isEmpty());

  letWritesThrough();
  EXPECT_TRUE(test::awaitTask(c->leave()));
  EXPECT_EQ(stored(job, "keel_plate_m"), 0.02);
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("Keel plate thickness (m): none -> 0.02")});
}

// The controller is destroyed with an edit still staged, without flush() or leave(). The database
// is read on the very next line, so the write has to be complete by the time the destructor
// returns.
TEST_F(DsCalculationDataTest, TheControllerGoingAwayWritesWhatIsStaged) {
  const long long job = makeJob();
  auto c = loaded(job);
  c->editText(Field::BlQuantity, QStringLiteral("45000"), dsParse(QStringLiteral("45000")));
  c.reset();
  EXPECT_EQ(stored(job, "bl_quantity"), 45000.0);
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("B/L quantity (mt): none -> 45000.0")});
}

// -- The screen -----------------------------------------------------------

TEST_F(DsCalculationDataTest, ScreenTypingStagesShowsRequiredAndOffersUndo) {
  const long long job = makeJob();
  setColumn(job, "lbp", 189.99);
  DsCalculationDataScreen* screen = openScreen(job);
  ASSERT_TRUE(screen);
  DsCalculationDataController* c = screen->controller();
  EXPECT_EQ(find<QLabel>("lbpLabel")->text(), QStringLiteral("LBP (m)"));
  EXPECT_EQ(find<QLabel>("constantLabel")->text(), QStringLiteral("Declared constant (mt)"));
  // Read on a loading job, so the help text about discharge jobs is shown whatever the operation.
  EXPECT_EQ(find<QLabel>("blQuantityHelpLabel")->text(), QStringLiteral("Discharge jobs: arrival check"));
  EXPECT_EQ(find<QLineEdit>("tableDensityLineEdit")->placeholderText(), QStringLiteral("1.025"));
  auto* lbp = find<QLineEdit>("lbpLineEdit");
  EXPECT_EQ(lbp->text(), QStringLiteral("189.99"));
  EXPECT_TRUE(find<QLabel>("breadthErrorLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("breadthErrorLabel")->text(), QStringLiteral("Required"));
  EXPECT_FALSE(find<QLabel>("lbpErrorLabel")->isVisible());
  EXPECT_FALSE(c->writer()->hasPending()) << "filling the fields stages nothing";

  lbp->selectAll();
  // With the text selected, one Backspace empties the field, which stages null and brings up
  // "Required".
  QTest::keyClick(lbp, Qt::Key_Backspace);
  EXPECT_TRUE(find<QLabel>("lbpErrorLabel")->isVisible());
  EXPECT_EQ(pendingText(c), QStringLiteral("lbp=null"));
  // A letter is kept and refused, never dropped: the field stands for the
  // value from before the edit (the loaded one) until it reads again.
  QTest::keyClicks(lbp, QStringLiteral("98,5x"));
  EXPECT_EQ(lbp->text(), QStringLiteral("98,5x"));
  EXPECT_TRUE(find<QLabel>("lbpNumberErrorLabel")->isVisible());
  // The refused text replaces the staged null by the loaded 189.99. Once the "x" is deleted, the
  // text reads "98,5" again and 98.5 is staged.
  EXPECT_EQ(pendingText(c), QStringLiteral("lbp=189.99"));
  QTest::keyClick(lbp, Qt::Key_Backspace);
  EXPECT_FALSE(find<QLabel>("lbpErrorLabel")->isVisible());
  EXPECT_EQ(pendingText(c), QStringLiteral("lbp=98.5"));
  auto* constant = find<QLineEdit>("constantLineEdit");
  QTest::keyClicks(constant, QStringLiteral("-5"));
  EXPECT_EQ(constant->text(), QStringLiteral("-5")) << "the constant may be negative";

  // The undo button brings back the loaded text and stages it.
  auto* undo = lbp->findChild<QToolButton*>(QStringLiteral("undoToolButton"));
  ASSERT_TRUE(undo);
  EXPECT_TRUE(undo->isVisible());
  EXPECT_EQ(undo->toolTip(), QStringLiteral("Restore 189.99"));
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_EQ(lbp->text(), QStringLiteral("189.99"));
  EXPECT_FALSE(undo->isVisible());
  // Undo stages the loaded value like a typed one instead of dropping the column, and the edit of
  // the constant stays staged beside it.
  EXPECT_EQ(pendingText(c), QStringLiteral("lbp=189.99|declared_constant=-5"));
}

// The job's values reaching the form late (the database answering slowly)
// are never joined by what is typed meanwhile. While the row is read, the
// form shows no field to type into, and then shows the stored values. A
// value filled in after the surveyor took the field (LBP from the
// particulars) is selected whole, so the number typed next replaces it; a
// number typed before it arrived is kept and the fill leaves it alone.
TEST_F(DsCalculationDataTest, ValuesArrivingLateAreNeverJoinedByWhatIsTyped) {
  const long long held = makeJob();
  setColumn(held, "table_density", 1.025);
  addParticulars(held);
  HeldBackController* controller = nullptr;
  // Only the row is held here. The particulars are free, so the fill follows as soon as the row
  // has been read.
  ASSERT_TRUE(openHeldBack(held, controller, true, false));
  auto* lbp = find<QLineEdit>("lbpLineEdit");
  auto* density = find<QLineEdit>("tableDensityLineEdit");
  EXPECT_FALSE(lbp->isVisible()) << "no field takes keys before its value";
  test::activeWindowOf(shell.get());
  // The keys are sent to the window and not to a field, so they go wherever a surveyor's typing
  // would go. Had a hidden field taken them, its text would differ from the stored value checked
  // below.
  test::typeOnWindow(shell.get(), QStringLiteral("1.025"));
  // Leaves time for several polls of the held read, so the typing has been fully handled before
  // the row is let through.
  test::processEvents(50);
  controller->rowHeld = false;
  ASSERT_TRUE(test::waitUntil([&] { return density->isVisible(); }));
  EXPECT_EQ(density->text(), QStringLiteral("1.025"));
  EXPECT_EQ(lbp->text(), QStringLiteral("180.0"));
  // Tabbed into and typed over, the density reads as typed.
  density->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(density, QStringLiteral("1.020"));
  EXPECT_EQ(density->text(), QStringLiteral("1.020"));

  const struct {
    const char* what;
    bool typedBeforeTheFill;
  } rows[] = {{"the fill arrives, then 175 is typed", false}, {"175 is typed, then the fill arrives", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const long long job = makeJob();
    addParticulars(job);
    // Opening again builds a new controller and stores it in the same variable. The row may be
    // read at once and only the particulars wait, so the field is visible but still empty.
    ASSERT_TRUE(openHeldBack(job, controller, false, true));
    lbp = find<QLineEdit>("lbpLineEdit");
    ASSERT_TRUE(lbp->isVisible());
    EXPECT_EQ(lbp->text(), QString());
    test::activeWindowOf(shell.get());
    lbp->setFocus(Qt::TabFocusReason);
    if (row.typedBeforeTheFill) QTest::keyClicks(lbp, QStringLiteral("175"));
    controller->particularsHeld = false;
    // Breadth is watched and not LBP, because when 175 was typed first the fill leaves LBP alone
    // and its text would give no sign that the particulars had arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !find<QLineEdit>("breadthLineEdit")->text().isEmpty(); }));
    if (!row.typedBeforeTheFill) {
      EXPECT_EQ(lbp->text(), QStringLiteral("180.0"));
      EXPECT_EQ(lbp->selectedText(), QStringLiteral("180.0"));
      QTest::keyClicks(lbp, QStringLiteral("175"));
    }
    EXPECT_EQ(lbp->text(), QStringLiteral("175"));
    EXPECT_EQ(controller->text(Field::Lbp), QStringLiteral("175"));
    ASSERT_TRUE(test::awaitTask(controller->leave()));
    EXPECT_EQ(stored(job, "lbp"), 175.0);
    EXPECT_EQ(stored(job, "breadth"), 32.26) << "the other empty fields are filled";
    // The old value shows which came first. A fill that arrived before the typing was stored, so
    // the log reads 180.0 -> 175.0; when the typing came first, LBP was skipped by the fill and
    // the change starts from none.
    EXPECT_TRUE(logRows(job).contains(row.typedBeforeTheFill ? QStringLiteral("LBP (m): none -> 175.0")
                                                             : QStringLiteral("LBP (m): 180.0 -> 175.0")))
        << logRows(job).join(QStringLiteral("; ")).toStdString();
  }
}

TEST_F(DsCalculationDataTest, ScreenBackWithinTheQuietPeriodWritesBeforeClosing) {
  for (const char* how : {"back button", "escape"}) {
    SCOPED_TRACE(how);
    const long long job = makeJob();
    // The writer keeps its real interval, so the click or the key has to cause the write itself;
    // the value is read right afterwards, with no wait for the quiet period.
    DsCalculationDataScreen* screen = openScreen(job, true);
    auto* keel = find<QLineEdit>("keelPlateLineEdit");
    QTest::keyClicks(keel, QStringLiteral("0.025"));
    // Wrapped in a QByteArray to compare the text; a plain == on two const char* would compare
    // addresses.
    if (QByteArray(how) == "back button") {
      QTest::mouseClick(test::findIn<QToolButton>(screen, "backButton"), Qt::LeftButton);
    } else {
      QTest::keyClick(keel, Qt::Key_Escape);
    }
    EXPECT_EQ(stored(job, "keel_plate_m"), 0.025) << "written before the page closed";
    // The page closes some time after the write, so the route is waited for while the stored value
    // was checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
    EXPECT_EQ(logRows(job), QStringList{QStringLiteral("Keel plate thickness (m): none -> 0.025")});
  }
}

// Text that is not a number ("1,234.5": a comma is the decimal point here, so
// that is two points; a lone "-") says "Not a number" under its field, which
// stands for the stored value meanwhile: it stays, also when the page is left.
TEST_F(DsCalculationDataTest, ScreenTextThatIsNotANumberSaysSoAndKeepsTheStoredValue) {
  const struct {
    const char* field;
    const char* column;
    const char* typed;
  } cases[] = {{"constant", "declared_constant", "-"},
               {"constant", "declared_constant", "1,234.5"},
               {"lbp", "lbp", "1,234.5"},
               {"keelPlate", "keel_plate_m", "1.2.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.field), QLatin1String(c.typed)).toStdString());
    const long long job = makeJob();
    // A stored value of 12.5 in every case makes both possible losses visible: the column being
    // emptied, and part of the typed text being stored.
    setColumn(job, c.column, 12.5);
    DsCalculationDataScreen* screen = openScreen(job, true);
    auto* edit = find<QLineEdit>(QByteArray(c.field) + "LineEdit");
    auto* error = find<QLabel>(QByteArray(c.field) + "NumberErrorLabel");
    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
    EXPECT_FALSE(error->isVisible());
    edit->selectAll();
    // Typed key by key, so "1,234.5" passes through "1,234", which reads as 1.234 and is staged.
    // The second point makes the text unreadable, and the staged number has to go back to 12.5.
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Not a number"));
    // Two outcomes are accepted: nothing staged for the column, or the stored 12.5 staged again.
    // Writing 12.5 over 12.5 is no change, so the log stays empty in both.
    const DbRow pending = screen->controller()->writer()->pending();
    EXPECT_TRUE(!pending.has(QLatin1String(c.column)) || pending.asDouble(QLatin1String(c.column)) == 12.5)
        << "only the stored value is written";
    QTest::qWait(500);  // past the quiet period
    EXPECT_EQ(stored(job, c.column), 12.5);
    QTest::mouseClick(test::findIn<QToolButton>(screen, "backButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
    EXPECT_EQ(stored(job, c.column), 12.5) << "leaving keeps it too";
    EXPECT_TRUE(logRows(job).isEmpty());
  }
  // A number typed after it is taken again.
  const long long job = makeJob();
  openScreen(job, true);
  auto* constant = find<QLineEdit>("constantLineEdit");
  // A lone "-" is refused at first, but the text is kept, so the "40" typed next completes it to
  // -40.
  QTest::keyClicks(constant, QStringLiteral("-"));
  EXPECT_TRUE(find<QLabel>("constantNumberErrorLabel")->isVisible());
  QTest::keyClicks(constant, QStringLiteral("40"));
  EXPECT_FALSE(find<QLabel>("constantNumberErrorLabel")->isVisible());
  ASSERT_TRUE(test::waitUntil([&] { return stored(job, "declared_constant") == -40.0; }));
}

TEST_F(DsCalculationDataTest, ScreenLeftAnyOtherWayStillWritesTheStagedEdit) {
  // Closed from elsewhere (the navigator popping to the hub).
  long long job = makeJob();
  openScreen(job, true);
  QTest::keyClicks(find<QLineEdit>("lightshipLineEdit"), QStringLiteral("8000"));
  // The navigator takes the page away without its back button being used, so the staged edit
  // depends on the screen writing as it goes.
  nav().popUntil([](const Route& route) { return route.isFirst(); });
  test::processEvents();
  EXPECT_EQ(stored(job, "lightship"), 8000.0);

  // The window closing within the quiet period.
  job = makeJob();
  openScreen(job, true);
  QTest::keyClicks(find<QLineEdit>("breadthLineEdit"), QStringLiteral("32"));
  // Destroys the window with the screen in it. From here on only the database can be read, and no
  // field or navigator may be used.
  shell.reset();
  EXPECT_EQ(stored(job, "breadth"), 32.0);
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("Breadth (m): none -> 32.0")});
}

TEST_F(DsCalculationDataTest, ScreenBackAfterAFailedWriteStaysAndShowsTheNotice) {
  env.expectUncaughtErrors();
  const long long job = makeJob();
  // The writer is held back, so the one attempt to write comes from the back button and not from
  // the quiet period ending.
  DsCalculationDataScreen* screen = openScreen(job);
  makeWritesFail();
  QTest::keyClicks(find<QLineEdit>("blQuantityLineEdit"), QStringLiteral("1"));
  QTest::mouseClick(test::findIn<QToolButton>(screen, "backButton"), Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(nav().currentRoute()->name(), kCalculationDataRoute);
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Changes not saved: ")));
  // The edit is still staged and is written when the controller goes away, so the trigger is
  // dropped before the fixture is torn down.
  letWritesThrough();
}

TEST_F(DsCalculationDataTest, ScreenWritesOnceAfterTheQuietPeriod) {
  const long long job = makeJob();
  openScreen(job, true);
  auto* density = find<QLineEdit>("tableDensityLineEdit");
  density->selectAll();
  QTest::keyClicks(density, QStringLiteral("1.02"));
  EXPECT_EQ(stored(job, "table_density"), 1.025);
  // Waits for any change and not for 1.02, so that the first value written is the one checked
  // next. A write for each key would have stored 1 first, and the log would hold more than one
  // row.
  EXPECT_TRUE(test::waitUntil([&] { return stored(job, "table_density") != 1.025; }));
  EXPECT_EQ(stored(job, "table_density"), 1.02);
  EXPECT_EQ(logRows(job), QStringList{QStringLiteral("Hydrostatic table density: 1.025 -> 1.02")});
}

TEST_F(DsCalculationDataTest, ScreenPairsTheFieldsWhenWideAndStacksThemWhenNarrow) {
  const long long job = makeJob();
  DsCalculationDataScreen* screen = openScreen(job);
  ASSERT_TRUE(screen->isWide());
  // The two pointers are used again after the resize: the field widgets are moved to another
  // parent, not built anew.
  QWidget* keel = find<QWidget>("keelPlateFieldWidget");
  QWidget* density = find<QWidget>("tableDensityFieldWidget");
  ASSERT_EQ(keel->parentWidget()->objectName(), QStringLiteral("twoColumnRow"));
  EXPECT_EQ(keel->parentWidget(), density->parentWidget());
  // An equal top edge means side by side; after the shrink below, keel plate has the smaller top
  // and so stands above the density.
  EXPECT_EQ(keel->geometry().top(), density->geometry().top());
  EXPECT_EQ(find<QWidget>("calculationDataColumnWidget")->maximumWidth(), 1080);
  EXPECT_EQ(find<QFrame>("requiredCardFrame"), find<QWidget>("lbpFieldWidget")->parentWidget());

  shell->resize(640, 700);
  test::processEvents();
  EXPECT_FALSE(screen->isWide());
  EXPECT_EQ(keel->parentWidget()->objectName(), QStringLiteral("calculationFieldsWidget"));
  EXPECT_LT(keel->geometry().top(), density->geometry().top());
  EXPECT_EQ(find<QWidget>("calculationDataColumnWidget")->maximumWidth(), 640);
  EXPECT_TRUE(find<QLineEdit>("keelPlateLineEdit")->isVisible());
}

TEST_F(DsCalculationDataTest, ScreenEntryLogRestoresFromTheMenu) {
  const long long job = makeJob();
  setColumn(job, "lightship", 9876.5);
  DsCalculationDataScreen* screen = openScreen(job);
  auto* lightship = find<QLineEdit>("lightshipLineEdit");
  lightship->selectAll();
  QTest::keyClicks(lightship, QStringLiteral("9900"));
  // The writer is held back by openScreen(), so the edit has to be flushed for the log to have an
  // entry to show.
  test::awaitTask(screen->controller()->writer()->flush());

  find<QAction>("entryLogAction")->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return test::topDialog<BottomSheet>(nav()) != nullptr; }));
  auto* sheet = test::topDialog<BottomSheet>(nav());
  const QList<QFrame*> rows = sheet->findChildren<QFrame*>(QStringLiteral("entryRowFrame"));
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Restore entry?"), QStringLiteral("Restore Lightship (mt) to 9876.5?"),
                             QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            test::ConfirmAnswer::Confirm));
  // The restore goes on after the dialog is confirmed. The second log row shows that its write is
  // done, and the texts are compared after that.
  ASSERT_TRUE(test::waitUntil([&] { return logRows(job).size() == 2; }));
  EXPECT_EQ(lightship->text(), QStringLiteral("9876.5"));
  EXPECT_EQ(stored(job, "lightship"), 9876.5);
}

TEST_F(DsCalculationDataTest, ScreenForAJobWithoutItsDataRowShowsTheNotice) {
  const long long job = addJob();
  openScreen(job);
  // noticeText() is optional, so this comparison also fails when no notice is shown at all.
  EXPECT_EQ(noticeText(), QStringLiteral("This job is missing its vessel data record."));
  // The fields stay usable without a data row, since the first write creates it.
  EXPECT_TRUE(find<QLineEdit>("lbpLineEdit")->isVisible());
  EXPECT_EQ(find<QLineEdit>("lbpLineEdit")->text(), QString());
}

}  // namespace
