// The new coil job form and the edit job dialog on a real database: defaults,
// validators, the mode error, the other product text, particulars, the date
// picker's range, failures that keep everything, and the moves of the photos
// of holds that no longer exist; then the screen and dialog offscreen.

#include "coil_test_support.h"
#include "core/photos/job_photos_repository.h"
#include "input_support.h"
#include "modules/steel_coil/v2/screens/create_job_controller.h"
#include "modules/steel_coil/v2/screens/create_job_screen.h"
#include "modules/steel_coil/v2/screens/edit_job_controller.h"
#include "modules/steel_coil/v2/screens/edit_job_dialog.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/particulars_form_section.h"
#include "shared/widgets/port_field.h"
#include "shell/kit_dialog.h"
#include "shell/type_ahead.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace tw::test {
namespace {

using coil::CreateJobController;
using coil::EditJobController;
using coil::JobMode;
using coil::ProductType;

// Exercises the create form and the edit dialog for coil jobs against a real database, first
// through their controllers and then through the widgets that drive them. Controller tests set
// fields, await submit or save, and read the result back from the returned job, the jobs
// repository or raw rows. Screen tests open the form over a small route stack or show the dialog
// on a page, send keys and clicks, then check labels, routes and stored jobs. Tests that depend on
// today set the fake clock first, to local noon so that the date stays clear of midnight. Triggers
// on the tables stand in for storage failures.
TimePoint localNoon(QDate day) {
  const qint64 ms = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
  return TimePoint(std::chrono::milliseconds(ms));
}

// The database side comes from one base and the shell, routes and widget lookup from the other, so
// one test can act on the screen and check the row it wrote.
class CoilJobFormTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  // The shell goes before the fixture's members, because its screens hold controllers made on this
  // database. The events its removal leaves behind are handled while that database is still there.
  void TearDown() override {
    shell.reset();
    processEvents();
  }
  std::unique_ptr<CreateJobController> makeCreate() {
    return std::make_unique<CreateJobController>(*database, identity);
  }
  // Writes the job through the repository and not through a form, so a test starts from a known
  // row whatever the form's own rules are. The mode is always data, which later checks use to show
  // that an edit leaves it alone.
  coil::Job storedJob(int holds, std::optional<ProductType> type = std::nullopt, QString other = {}) {
    coil::JobFields fields;
    fields.name = QStringLiteral("Berth 7");
    fields.vessel = QStringLiteral("MV Orion");
    fields.date = QDate(2024, 4, 30);
    fields.holdCount = holds;
    fields.defaultProductType = type;
    fields.defaultProductTypeOther = other;
    return jobs.createJob(fields, JobMode::data, VesselDetails(0));
  }
  // The raw row is used for before and after comparisons, so a change in any column shows, not
  // just in the fields a test thinks to name.
  DbRow jobRow(long long id) {
    return db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}).value();
  }
  // The new job form opened over the steel coil home.
  coil::CreateJobScreen* openCreateScreen() {
    // The home, coil and job routes need only plain pages; the form alone is real. The job route
    // has to be in the table because a successful create moves on to it.
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kCoil), QString(routes::kCoilJob)});
    table.add(routes::kCoilNew, [this](const RouteContext&) {
      return new coil::CreateJobScreen(new CreateJobController(*database, identity));
    });
    // The coil page is pushed before the form, which gives the stack "/", coil, new job. Tests of
    // popping and replacing rely on that order.
    useRoutes(std::move(table));
    nav().pushNamed(QString(routes::kCoil));
    processEvents();
    return open<coil::CreateJobScreen>(QString(routes::kCoilNew));
  }
  // Works on the same database as the controllers, so it sees the photo moves that a save makes.
  JobPhotosRepository photos{*database, storage};
};

TEST_F(CoilJobFormTest, TheFormOpensOnItsDefaults) {
  // The clock is set before the form is made, since the form takes today as its date when it is
  // built.
  clock->set(localNoon(QDate(2026, 3, 5)));
  auto form = makeCreate();
  EXPECT_EQ(form->fields().date, QDate(2026, 3, 5));
  EXPECT_EQ(form->fields().holdCount, 5);
  EXPECT_EQ(form->fields().surveyType, SurveyType::discharging);
  // Mode has no default, unlike date, holds and survey type: the user must choose one. Its absence
  // is not shown as an error until a submit.
  EXPECT_FALSE(form->mode().has_value());
  EXPECT_FALSE(form->fields().defaultProductType.has_value());
  EXPECT_FALSE(form->modeError());
  EXPECT_EQ(CreateJobController::dateText(QDate(2026, 3, 5)), QStringLiteral("05/03/2026"));
}

// The second case starts on 29 February 2024. Neither 2019 nor 2025 is a leap year, so both ends
// fall back to 28 February instead of running over into March.
TEST_F(CoilJobFormTest, ThePickerRangeRunsFiveYearsBackToOneAhead) {
  struct Case {
    QDate today, first, last;
  };
  const Case cases[] = {
      {QDate(2026, 3, 5), QDate(2021, 3, 5), QDate(2027, 3, 5)},
      {QDate(2024, 2, 29), QDate(2019, 2, 28), QDate(2025, 2, 28)},
  };
  for (const Case& c : cases) {
    // Both limits are static and follow the current clock, so each case sets its own today before
    // asking for them.
    clock->set(localNoon(c.today));
    EXPECT_EQ(CreateJobController::firstPickableDate(), c.first) << c.today.toString().toStdString();
    EXPECT_EQ(CreateJobController::lastPickableDate(), c.last) << c.today.toString().toStdString();
  }
}

TEST_F(CoilJobFormTest, ValidatorsRunOnlyOnSubmitAndTheModeErrorStandsAlone) {
  auto form = makeCreate();
  // Three spaces count as no name. The error text stays empty while the field is edited and
  // appears only after the submit below, together with the mode error.
  form->setName(QStringLiteral("   "));
  EXPECT_TRUE(form->nameError().isEmpty());
  auto outcome = awaitTask(form->submit());
  EXPECT_FALSE(outcome.job.has_value());
  EXPECT_EQ(form->nameError(), QStringLiteral("Enter a job name"));
  EXPECT_TRUE(form->modeError());

  // With a good name the second submit clears the name error but still makes no job, because the
  // mode is missing. Each error stands or goes on its own.
  form->setName(QStringLiteral("Berth 7"));
  outcome = awaitTask(form->submit());
  EXPECT_TRUE(form->nameError().isEmpty());
  EXPECT_TRUE(form->modeError());
  EXPECT_FALSE(outcome.job.has_value());
  // Choosing a mode clears its error at once, without another submit.
  form->setMode(JobMode::data);
  EXPECT_FALSE(form->modeError());
  // Three steps passed without a row: two refused submits and a mode choice, which by itself
  // stores nothing.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")), 0);
}

// Follows one form through a refused submit and then an accepted one, so it also shows that the
// error left by the first does not block the second.
TEST_F(CoilJobFormTest, OtherNeedsItsTextAndAnotherTypeEmptiesIt) {
  auto form = makeCreate();
  form->setName(QStringLiteral("Berth 7"));
  form->setMode(JobMode::barcode);
  form->setDefaultProductType(ProductType::other);
  EXPECT_TRUE(form->needsOtherText());
  awaitTask(form->submit());
  EXPECT_EQ(form->otherTextError(), QStringLiteral("Enter the product type"));
  // Fifty letters go in and forty are kept: the setter cuts the text itself and does not leave the
  // length to a validator.
  form->setDefaultProductTypeOther(QString(50, QLatin1Char('x')));
  EXPECT_EQ(form->fields().defaultProductTypeOther.size(), 40);
  // Leaving Other must empty the text as well as hide the need for it, or the job would be stored
  // as CR with a stray description.
  form->setDefaultProductType(ProductType::cr);
  EXPECT_FALSE(form->needsOtherText());
  EXPECT_TRUE(form->fields().defaultProductTypeOther.isEmpty());
  const auto outcome = awaitTask(form->submit());
  ASSERT_TRUE(outcome.job.has_value());
  EXPECT_EQ(outcome.job->defaultProductType, ProductType::cr);
  EXPECT_FALSE(outcome.job->defaultProductTypeOther.has_value());
  // The flag stays set after a successful create. After a failed one it is cleared again, as
  // AFailedCreateKeepsTheFormAndSaysWhy checks.
  EXPECT_TRUE(form->isSubmitting());
}

// The Other text is cut to 40 between whole characters: a flag or an emoji
// that would straddle the limit is left out, never split into a broken half.
TEST_F(CoilJobFormTest, TheOtherTextIsCutBetweenWholeCharacters) {
  // The limit counts QString units, not visible characters. The flag is two code points of two
  // units each, so it takes 4; the face takes 2.
  const QString flag = QStringLiteral("\U0001F1EC\U0001F1E7");
  const QString face = QStringLiteral("\U0001F600");
  struct Case {
    QString typed, kept;
  };
  // A plain cut at 40 would fail in different ways. After 38 letters it keeps the first half of
  // the flag, after 37 it also splits a surrogate pair, and after 39 it keeps half of the face.
  // With 36 letters the flag ends exactly at 40, so it stays and only "yz" is dropped.
  const Case cases[] = {
      {QString(38, QLatin1Char('x')) + flag, QString(38, QLatin1Char('x'))},
      {QString(37, QLatin1Char('x')) + flag, QString(37, QLatin1Char('x'))},
      {QString(36, QLatin1Char('x')) + flag + QStringLiteral("yz"), QString(36, QLatin1Char('x')) + flag},
      {QString(39, QLatin1Char('x')) + face, QString(39, QLatin1Char('x'))},
  };
  auto form = makeCreate();
  form->setDefaultProductType(ProductType::other);
  for (const Case& c : cases) {
    form->setDefaultProductTypeOther(c.typed);
    EXPECT_EQ(form->fields().defaultProductTypeOther, c.kept) << c.typed.toStdString();
  }

  // Pasted into the form's field, the text is cut the same way.
  openCreateScreen();
  // Index 3 is the Other entry; choosing it brings up the text field used below.
  find<QComboBox>("productTypeComboBox")->setCurrentIndex(3);
  processEvents();
  auto* other = find<QLineEdit>("otherTypeLineEdit");
  for (const Case& c : cases) {
    // The insert adds to what the field holds, so the text of the last case must go first or it
    // would use up the room.
    other->clear();
    other->insert(c.typed);
    EXPECT_EQ(other->text(), c.kept) << c.typed.toStdString();
    // The counter shows the units kept, so a dropped flag after 38 letters reads 38/40, not 40/40.
    EXPECT_EQ(find<QLabel>("otherTypeCounterLabel")->text(), QStringLiteral("%1/40").arg(c.kept.size()));
  }
}

// A full Other field (40 of 40) refuses a typed key wherever the cursor
// stands: the text stays exactly as it was, the flag at its end included. A
// key that fits (over a selection, or after Backspace) is typed as usual.
TEST_F(CoilJobFormTest, AFullOtherFieldRefusesATypedKeyAndKeepsItsText) {
  // 36 letters and the 4 units of the flag make exactly 40. With the flag last, a cut at the end
  // of the text would damage it visibly.
  const QString full = QString(36, QLatin1Char('B')) + QStringLiteral("\U0001F1EC\U0001F1E7");
  ASSERT_EQ(full.size(), coil::JobFormController::kOtherTextLimit);
  coil::CreateJobScreen* screen = openCreateScreen();
  ASSERT_TRUE(screen);
  find<QComboBox>("productTypeComboBox")->setCurrentIndex(3);
  processEvents();
  auto* other = find<QLineEdit>("otherTypeLineEdit");
  const struct {
    const char* where;
    int cursor;
  } places[] = {{"start", 0}, {"middle", 18}, {"end", static_cast<int>(full.size())}};
  // If the key were let in and the whole text then cut to 40, a key at the start or middle would
  // push the flag out. Only the key at the end would seem harmless, so all three places are tried.
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    other->setText(full);
    other->setFocus();
    other->setCursorPosition(place.cursor);
    for (const char key : {'Z', ' ', '7'}) QTest::keyClick(other, key);
    EXPECT_EQ(other->text(), full);
    EXPECT_EQ(find<QLabel>("otherTypeCounterLabel")->text(), QStringLiteral("40/40"));
  }
  // Typed over a selected letter, a key fits.
  other->setSelection(0, 1);
  // The text is still the full 40 here, as every key in the loop was refused. Replacing one letter
  // gives 40 - 1 + 1 = 40, which fits.
  QTest::keyClick(other, 'Z');
  EXPECT_EQ(other->text(), QStringLiteral("Z") + full.mid(1));
  // With room made, the next key goes in.
  other->setCursorPosition(1);
  // Backspace removes the Z just typed, leaving 39, and the Y brings the text back to 40.
  QTest::keyClick(other, Qt::Key_Backspace);
  QTest::keyClick(other, 'Y');
  EXPECT_EQ(other->text(), QStringLiteral("Y") + full.mid(1));
  // The controller must hold the same text as the field, since the job is made from the
  // controller's fields.
  EXPECT_EQ(screen->controller()->fields().defaultProductTypeOther, QStringLiteral("Y") + full.mid(1));
}

// Blank input must end as an absent value, not as an empty string, and a job without particulars
// gets no vessel_details row at all.
TEST_F(CoilJobFormTest, BlankVesselPortAndParticularsStoreNothingForThem) {
  auto form = makeCreate();
  form->setName(QStringLiteral(" Berth 7 "));
  form->setVessel(QStringLiteral("  "));
  form->setMode(JobMode::data);
  const auto plain = awaitTask(form->submit());
  ASSERT_TRUE(plain.job.has_value());
  EXPECT_EQ(plain.job->name, QStringLiteral("Berth 7"));
  EXPECT_FALSE(plain.job->vessel.has_value());
  EXPECT_FALSE(plain.job->port.has_value());
  EXPECT_EQ(plain.job->mode, JobMode::data);
  EXPECT_EQ(plain.job->holdCount, 5);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM vessel_details")), 0);

  auto withYear = makeCreate();
  withYear->setName(QStringLiteral("Berth 8"));
  withYear->setMode(JobMode::barcode);
  ParticularsFormTexts texts;
  texts.yearBuilt = QStringLiteral("2011");
  // "12,5" is not read as a number, and the controller stores null for it while still keeping the
  // year. The refusal with a notice is tested through the screen, in
  // AParticularThatIsNotANumberRefusesTheCreate.
  texts.grossTonnage = QStringLiteral("12,5");
  withYear->setParticulars(texts);
  const auto made = awaitTask(withYear->submit());
  ASSERT_TRUE(made.job.has_value());
  const DbRow row =
      db().queryFirst(QStringLiteral("SELECT * FROM vessel_details WHERE job_id = ?"), {made.job->id}).value();
  EXPECT_EQ(row.asInt(QStringLiteral("year_built")), 2011);
  EXPECT_TRUE(isNull(row.value(QStringLiteral("gross_tonnage"))));
}

TEST_F(CoilJobFormTest, AFailedCreateKeepsTheFormAndSaysWhy) {
  // The trigger aborts every insert into jobs. Its own text, "disk full", must not reach the user:
  // the expected message gives a general reason instead.
  db().execute(
      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON jobs BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  auto form = makeCreate();
  form->setName(QStringLiteral("Berth 7"));
  form->setMode(JobMode::data);
  const auto outcome = awaitTask(form->submit());
  EXPECT_FALSE(outcome.job.has_value());
  EXPECT_EQ(outcome.error, QStringLiteral("Could not create job: the change could not be stored."));
  // The form must be usable again after the failure, with the name and mode still in place for
  // another try.
  EXPECT_FALSE(form->isSubmitting());
  EXPECT_EQ(form->fields().name, QStringLiteral("Berth 7"));
  EXPECT_EQ(form->mode(), JobMode::data);
}

// Going from 5 holds to 3 leaves hold_4 and hold_5 without a hold, so their two photos are counted
// under general. Hold 3 is the last one kept and its photo stays where it was.
TEST_F(CoilJobFormTest, FewerHoldsMoveTheRemovedHoldsPhotosToGeneral) {
  const coil::Job job = storedJob(5);
  for (int hold = 1; hold <= 5; ++hold)
    photos.insertPhoto(job.id, QStringLiteral("hold_%1").arg(hold), QStringLiteral("photos/x/h%1.jpg").arg(hold));
  EditJobController edit(job, *database);
  edit.setHoldCount(3);
  EXPECT_TRUE(awaitTask(edit.save()).saved);
  const auto counts = photos.photoCountsByCategory(job.id);
  EXPECT_EQ(counts.value(QStringLiteral("general")), 2);
  EXPECT_FALSE(counts.contains(QStringLiteral("hold_4")));
  EXPECT_FALSE(counts.contains(QStringLiteral("hold_5")));
  EXPECT_EQ(counts.value(QStringLiteral("hold_3")), 1);
  EXPECT_EQ(jobs.getJobById(job.id)->holdCount, 3);

  // Raising the count does not bring photos back: the two moved ones stay in general even though
  // holds 4 and 5 exist again. The job is read anew so that this edit starts from 3 holds.
  EditJobController raise(*jobs.getJobById(job.id), *database);
  raise.setHoldCount(8);
  EXPECT_TRUE(awaitTask(raise.save()).saved);
  EXPECT_EQ(photos.photoCountsByCategory(job.id).value(QStringLiteral("general")), 2);
  EXPECT_EQ(jobs.getJobById(job.id)->holdCount, 8);
}

TEST_F(CoilJobFormTest, TheDialogOpensOnTheJobWithTheHoldCountInRange) {
  // Counts outside 1 to 20 are brought to the nearer end, 0 to 1 and 25 to 20, while 7 passes
  // unchanged. The count is altered on the job in memory alone, as the controller opens on the job
  // it is given.
  for (const auto& [stored, shown] : {std::pair{0, 1}, std::pair{25, 20}, std::pair{7, 7}}) {
    coil::Job job = storedJob(4, ProductType::other, QStringLiteral("CRGO"));
    job.holdCount = stored;
    EditJobController edit(job, *database);
    EXPECT_EQ(edit.fields().holdCount, shown);
    EXPECT_EQ(edit.fields().name, QStringLiteral("Berth 7"));
    EXPECT_EQ(edit.fields().vessel, QStringLiteral("MV Orion"));
    EXPECT_EQ(edit.fields().defaultProductTypeOther, QStringLiteral("CRGO"));
  }
}

// The job starts with a stored Other text, so this checks that saving clears the old column value
// and does not merely leave the text out of the form.
TEST_F(CoilJobFormTest, ChoosingCrDropsTheStoredOtherText) {
  const coil::Job job = storedJob(4, ProductType::other, QStringLiteral("CRGO"));
  EditJobController edit(job, *database);
  edit.setDefaultProductType(ProductType::cr);
  edit.setName(QStringLiteral("  Berth 9 "));
  EXPECT_TRUE(awaitTask(edit.save()).saved);
  const coil::Job saved = *jobs.getJobById(job.id);
  EXPECT_EQ(saved.defaultProductType, ProductType::cr);
  EXPECT_FALSE(saved.defaultProductTypeOther.has_value());
  EXPECT_EQ(saved.name, QStringLiteral("Berth 9"));
  EXPECT_EQ(saved.mode, JobMode::data);
}

TEST_F(CoilJobFormTest, AFailedPhotoMoveLeavesTheJobRowAsItWas) {
  const coil::Job job = storedJob(5);
  photos.insertPhoto(job.id, QStringLiteral("hold_5"), QStringLiteral("photos/x/h5.jpg"));
  const DbRow before = jobRow(job.id);
  // The job row itself could still be written; it is the photo update that fails. Holds go from 5
  // to 2, so the photo of hold 5 has to move and the trigger is certain to fire.
  db().execute(
      QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON job_photos BEGIN SELECT RAISE(ABORT, 'locked'); END"));
  EditJobController edit(job, *database);
  edit.setHoldCount(2);
  edit.setName(QStringLiteral("Renamed"));
  const auto outcome = awaitTask(edit.save());
  EXPECT_FALSE(outcome.saved);
  EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Could not save job: ")));
  EXPECT_FALSE(edit.isSaving());
  // The new name and the new hold count must both be undone with the failed move. Otherwise the
  // job would have 2 holds and a photo filed under a fifth.
  EXPECT_TRUE(jobRow(job.id).columns() == before.columns());
  EXPECT_EQ(photos.photoCountsByCategory(job.id).value(QStringLiteral("hold_5")), 1);

  // The same controller saves again without its fields being set anew, which shows that the
  // failure kept the edits.
  db().execute(QStringLiteral("DROP TRIGGER refuse"));
  EXPECT_TRUE(awaitTask(edit.save()).saved);
  EXPECT_EQ(photos.photoCountsByCategory(job.id).value(QStringLiteral("general")), 1);
}

// At the smallest window "Create Job" stands under the form, in reach without
// scrolling; a refused name's error goes once a name is typed; Escape asks
// before a chosen mode or typed input is discarded.
TEST_F(CoilJobFormTest, TheCreateFormKeepsItsButtonInReachAndAsksBeforeDiscarding) {
  auto* screen = openCreateScreen();
  checkCreateFormAtTheSmallestWindow(shell.get(), "coilCreateJobScrollArea", QStringLiteral("coil_create_job"),
                                     QStringLiteral("B"));
  // Cancel in the discard question must leave the very same screen on top, not a fresh form that
  // has lost the input.
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
}

// The year built "2011.5" is no whole number: "Create Job" names it, opens
// the closed particulars to show it, focuses it and makes no job.
TEST_F(CoilJobFormTest, AParticularThatIsNotANumberRefusesTheCreate) {
  coil::CreateJobScreen* screen = openCreateScreen();
  // Mode and name are filled in first, so the year is the one thing left that can refuse the
  // create.
  QTest::mouseClick(find<QWidget>("dataModeCard"), Qt::LeftButton);
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Berth 9"));
  auto* section = find<ParticularsFormSection>("particularsFormSection");
  section->setExpanded(true);
  QTest::keyClicks(find<QLineEdit>("yearBuiltLineEdit"), QStringLiteral("2011.5"));
  // Closed again on purpose: the later check that the section is open then proves that the refused
  // create opened it.
  section->setExpanded(false);
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Year Built is not a number."));
  EXPECT_TRUE(section->isExpanded());
  EXPECT_EQ(screen->focusWidget(), find<QLineEdit>("yearBuiltLineEdit"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")), 0);
}

// Tab from the back button round the whole form with the vessel particulars
// open: every control is reached ("Default product type", the particulars'
// fields, "Create Job" among them) and the walk comes back to the start.
TEST_F(CoilJobFormTest, TabReachesEveryControlOfTheCreateFormAndComesBack) {
  auto* screen = openCreateScreen();
  ASSERT_TRUE(screen);
  activeWindowOf(shell.get());
  auto* particulars = find<ParticularsFormSection>("particularsFormSection");
  ASSERT_TRUE(particulars);
  // Hidden widgets are passed over by Tab, so the particulars must be open for their fields to
  // take part in the walk.
  particulars->setExpanded(true);
  processEvents();
  const QList<QWidget*> stops = tabStopsOf(screen);
  const QList<QWidget*> walk = tabRoundFrom(find<QWidget>("backButton"));
  // A walk of 200 stops or more is taken as one that never returned. The assertion ends the test
  // there, before the list is used.
  ASSERT_LT(walk.size(), 200) << "Tab never came back to the start";
  QStringList missed;
  // Missed controls are gathered by name so that one failure lists them all.
  for (QWidget* stop : stops)
    if (!walk.contains(stop)) missed << stop->objectName();
  EXPECT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char(' ')).toStdString();
  for (const char* name : {"productTypeComboBox", "createJobButton"})
    EXPECT_TRUE(walk.contains(find<QWidget>(name))) << name;
  // The port field's inner line edit is the widget that takes the keyboard, so that is what the
  // walk must contain.
  EXPECT_TRUE(walk.contains(find<PortField>("portField")->lineEdit()));
}

TEST_F(CoilJobFormTest, CreateJobReplacesTheScreenWithTheJobCard) {
  openCreateScreen();
  // The first click comes on an untouched form and must show both errors at once. The rest of the
  // test then repairs the same form step by step.
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(find<QLabel>("modeErrorLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("nameErrorLabel")->text(), QStringLiteral("Enter a job name"));
  QTest::mouseClick(find<QWidget>("dataModeCard"), Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(find<QLabel>("modeErrorLabel")->isVisible());
  find<QComboBox>("productTypeComboBox")->setCurrentIndex(3);
  processEvents();
  EXPECT_TRUE(find<QLineEdit>("otherTypeLineEdit")->isVisible());
  QTest::keyClicks(find<QLineEdit>("otherTypeLineEdit"), QStringLiteral("HDG"));
  EXPECT_EQ(find<QLabel>("otherTypeCounterLabel")->text(), QStringLiteral("3/40"));
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Berth 7"));

  QTest::mouseClick(find<QPushButton>("dateButton"), Qt::LeftButton);
  processEvents();
  const auto [first, last] = datePickerRange();
  EXPECT_EQ(first, CreateJobController::firstPickableDate());
  EXPECT_EQ(last, CreateJobController::lastPickableDate());
  // Three days back lies inside the five-year range and differs from the default of today, so the
  // stored date can only come from the picker.
  const QDate picked = CreateJobController::today().addDays(-3);
  ASSERT_TRUE(answerDatePicker(picked));
  EXPECT_EQ(find<QPushButton>("dateButton")->text(), CreateJobController::dateText(picked));

  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  // The job page takes the form's place in the stack. If it were pushed on top instead, going back
  // would land on a form already submitted.
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QString(routes::kCoil), QString(routes::kCoilJob)}));
  // The created job travels to the next page as the route's arguments, so its fields can be
  // checked there.
  const coil::Job job = nav().currentRoute()->arguments().value<coil::Job>();
  EXPECT_EQ(job.name, QStringLiteral("Berth 7"));
  EXPECT_EQ(job.date, picked);
  EXPECT_EQ(job.defaultProductTypeOther, QStringLiteral("HDG"));
  nav().pop();
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoil));
}

TEST_F(CoilJobFormTest, TheDialogCancelsWithoutWritingAndSavesWithTrue) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  const coil::Job job = storedJob(4);
  const DbRow before = jobRow(job.id);
  // Shared by both halves of the test; each call opens a new dialog on the same job. The collected
  // result tells whether the dialog has closed and with what value.
  const auto open = [&]() {
    return collect(showDialog(nav().currentRoute()->widget(), [&](const RouteContext&) {
      return coil::makeEditJobDialog(new EditJobController(job, *database));
    }));
  };
  auto cancelled = open();
  processEvents();
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  // The name is really changed first, so an unchanged row proves that cancelling dropped the edit.
  QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit")), QStringLiteral(" changed"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(cancelled->done);
  EXPECT_EQ(cancelled->value, QVariant(false));
  EXPECT_TRUE(jobRow(job.id).columns() == before.columns());

  auto saved = open();
  processEvents();
  // The first dialog has closed, so the pointer must be taken again for the second.
  dialog = topDialog<KitDialog>(nav());
  // The list starts at one hold, so index 1 means 2 holds.
  dialog->findChild<QComboBox*>(QStringLiteral("holdCountComboBox"))->setCurrentIndex(1);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(saved->done);
  EXPECT_EQ(saved->value, QVariant(true));
  EXPECT_EQ(jobs.getJobById(job.id)->holdCount, 2);
}

// A paste into a full Other field (40 of 40), or one with less room than the
// pasted text, is cut from the pasted text, between whole characters: the
// field's own text stays, its end included, and the job is stored so.
TEST_F(CoilJobFormTest, APasteIntoAFullOtherFieldKeepsTheFieldsOwnEnd) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  // 26 letters, 10 digits and "xyGH" make 40. Most characters are distinct, so a lost or shifted
  // end is easy to see.
  const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789xyGH");
  ASSERT_EQ(full.size(), coil::JobFormController::kOtherTextLimit);
  const coil::Job job = storedJob(4, ProductType::other, full);
  auto saved = collect(showDialog(nav().currentRoute()->widget(), [&](const RouteContext&) {
    return coil::makeEditJobDialog(new EditJobController(job, *database));
  }));
  processEvents();
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  auto* other = dialog->findChild<QLineEdit*>(QStringLiteral("otherTypeLineEdit"));
  ASSERT_TRUE(other);
  ASSERT_EQ(other->text(), full);

  const QString flag = QStringLiteral("\U0001F1EC\U0001F1E7");
  // The room is 40 less what stays in the field. Over two selected letters 38 stay, so "xyzF" is
  // cut to "xy". With 38 units and a flag of 4, the 2 free units hold nothing usable and the text
  // is unchanged; with 36 the flag fits and the Z is dropped. Cutting the joined text instead
  // would lose the field's own end: "xyzF" in the middle of the full text makes 44, and "xyGH"
  // would go.
  const struct {
    const char* what;
    QString before;
    int from, to;  // the selection the paste replaces (none when equal)
    QString pasted;
    QString after;
  } cases[] = {
      {"full, in the middle", full, 20, 20, QStringLiteral("xyzF"), full},
      {"full, at the start", full, 0, 0, QStringLiteral("Q"), full},
      {"full, over two letters", full, 10, 12, QStringLiteral("xyzF"),
       full.left(10) + QStringLiteral("xy") + full.mid(12)},
      {"room for two", full.left(38), 5, 5, QStringLiteral("xyzF"),
       full.left(5) + QStringLiteral("xy") + full.mid(5, 33)},
      {"room for a flag's half", full.left(38), 5, 5, flag, full.left(38)},
      {"room for the flag", full.left(36), 36, 36, flag + QStringLiteral("Z"), full.left(36) + flag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    other->setText(c.before);
    // The cursor or selection is placed after setText, which moves the cursor to the end and would
    // undo an earlier placement.
    if (c.from == c.to) {
      other->setCursorPosition(c.from);
    } else {
      other->setSelection(c.from, c.to - c.from);
    }
    QGuiApplication::clipboard()->setText(c.pasted);
    other->paste();
    EXPECT_EQ(other->text(), c.after);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("otherTypeCounterLabel"))->text(),
              QStringLiteral("%1/40").arg(c.after.size()));
  }

  // Pasted into the middle of the stored text and saved: the job keeps its end.
  other->setText(full);
  other->setCursorPosition(30);
  QGuiApplication::clipboard()->setText(QStringLiteral("xyzF"));
  other->paste();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(saved->done);
  EXPECT_EQ(saved->value, QVariant(true));
  EXPECT_EQ(jobs.getJobById(job.id)->defaultProductTypeOther, full);
}

// Letters typed as the edit dialog opens, before the window system has made
// it active, go into the job's name (shell/type_ahead.h), and the ones typed
// once it is active come after them: every letter, in order, and saved so.
// The name as loaded is selected (the letters replace it) or kept before
// them; it never loses the first letters.
TEST_F(CoilJobFormTest, LettersTypedAsTheEditDialogOpensFollowTheJobsName) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  const coil::Job job = storedJob(4);
  QWidget* page = nav().currentRoute()->widget();
  auto saved = collect(showDialog(
      page, [&](const RouteContext&) { return coil::makeEditJobDialog(new EditJobController(job, *database)); }));
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  // No events are processed between showing the dialog and these checks, because the moment before
  // it becomes active is the one under test.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
  EXPECT_EQ(dialog->focusWidget(), name) << "the name has the keyboard as the dialog shows";
  EXPECT_EQ(typeAheadWindowFor(page->window()->windowHandle()), dialog);
  // Each letter is delivered with its upper case key code and its lower case text, so the name
  // receives "kes".
  for (const QChar c : QStringLiteral("kes")) deliverTypeAhead(dialog, c.toUpper().unicode(), {}, QString(c));
  processEvents();
  // Sent to whatever has the focus, not to the name directly, so letters that follow elsewhere
  // would show as missing from the name.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("trl"));
  const QString typed = name->text();
  // Either the loaded name was selected and replaced, or the letters went in after it. Both keep
  // "kes" before "trl"; an order such as "trlkes" fails.
  EXPECT_TRUE(typed == QStringLiteral("kestrl") || typed == QStringLiteral("Berth 7kestrl")) << typed.toStdString();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(saved->done);
  EXPECT_EQ(jobs.getJobById(job.id)->name, typed);
}

// Pictures of the new job form untouched, refused and filled in, and of the
// edit dialog as it opens and refused, saved with TW_SCREENSHOT_DIR set.
TEST_F(CoilJobFormTest, FormPictures) {
  // Skipped unless a folder is named, since the pictures are for looking at and the test compares
  // none of them.
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(openCreateScreen());
  saveScreenShots(shell.get(), QStringLiteral("coil_form_empty"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("coil_form_refused"));
  find<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Berth 7"));
  find<QLineEdit>("vesselLineEdit")->setText(QStringLiteral("MV Orion"));
  find<QComboBox>("productTypeComboBox")->setCurrentIndex(3);
  saveScreenShots(shell.get(), QStringLiteral("coil_form_filled"));

  nav().pop();
  processEvents();
  const coil::Job job = storedJob(4);
  auto answer = collect(showDialog(nav().currentRoute()->widget(), [&](const RouteContext&) {
    return coil::makeEditJobDialog(new EditJobController(job, *database));
  }));
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("coil_edit_open"));
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  // An empty name makes the save refuse, which keeps the dialog open with its error for the last
  // picture. Cancel then closes it, so that the collected answer is complete before the test ends.
  dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QString());
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("coil_edit_refused"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(answer->done);
}

}  // namespace
}  // namespace tw::test
