// Creating, editing and working a hold condition job: the create form's
// defaults, refusals, hold bounds, particulars and failure; the edit dialog's
// clamp, dates, blanks and cancel; the job card's texts, hold numbers, area
// cards, sign-in gates, completion and reactivation, and reloads.

#include "core/async/tasks.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/particulars_form_texts.h"
#include "hc_screen_support.h"
#include "input_support.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/screens/hc_area_controller.h"
#include "modules/hold_condition/screens/hc_area_screen.h"
#include "modules/hold_condition/screens/hc_create_job_controller.h"
#include "modules/hold_condition/screens/hc_create_job_screen.h"
#include "modules/hold_condition/screens/hc_job_card_controller.h"
#include "modules/hold_condition/screens/hc_job_card_screen.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_edit_job_controller.h"
#include "modules/hold_condition/widgets/hc_edit_job_dialog.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "qt_printers.h"
#include "screen_shots.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/particulars_form_section.h"
#include "shell/gestures.h"
#include "shell/screen_frame.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Exercises hold condition jobs from creation to reactivation at two levels. Some tests build a
// controller straight over the fixture's database and check its texts and outcomes; others open
// real screens through a route table and work them with mouse and key events, then read the rows
// back. Both levels share the fixture's database, clock, identity and sign-in flag, so a write
// made by one is seen by the other. A controller or screen shows outside writes after a reload,
// and events must be processed, or a condition waited for, before a click's effect is checked.
class HcJobScreensTest : public HcScreenTest {
 protected:
  // Taken from the clock that is also handed to the controllers, so expected dates follow the
  // controllers' own idea of today and not the machine's date.
  QDate today() const { return hc::localDate(clock->now()); }
  // Reads the repository and not a controller, so a check on these labels is a check on stored
  // rows. The order is the one the repository lists areas in, which callers rely on when they take
  // the last label.
  QStringList areaLabels(long long jobId) {
    QStringList labels;
    for (const HcArea& area : areas.listAreasForJob(jobId)) labels << area.displayLabel();
    return labels;
  }
  int jobCount() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM jobs")); }
  // Each call gives a form with fresh state over the same database, so rows saved through an
  // earlier form are still there.
  std::unique_ptr<HcCreateJobController> createForm() {
    return std::make_unique<HcCreateJobController>(database, identity, clock, *crashLogger);
  }
  // Hands the job over as a QVariant, the way a route argument arrives, and then loads. The
  // argument must come first because it tells the controller which job to load. The check is an
  // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<HcJobCardController> card(const HcJob& job) {
    auto c = std::make_unique<HcJobCardController>(database, storage, identity, *crashLogger, signedInCheck(), clock);
    EXPECT_TRUE(c->takeArgument(QVariant::fromValue(job)));
    c->load();
    return c;
  }
  RouteTable table() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/coil/job/photos/bucket"),
                               QStringLiteral("/particulars"), QStringLiteral("/hold-condition/recommendations")});
    t.add(routes::kHoldConditionNew, [this](const RouteContext&) {
      return new HcCreateJobScreen(new HcCreateJobController(database, identity, clock, *crashLogger));
    });
    t.add(routes::kHoldConditionJob, [this](const RouteContext&) {
      return new HcJobCardScreen(
          new HcJobCardController(database, storage, identity, *crashLogger, signedInCheck(), clock));
    });
    t.add(routes::kHoldConditionArea, [this](const RouteContext&) {
      return new HcAreaScreen(new HcAreaController(database, storage, *crashLogger, signedInCheck()));
    });
    return t;
  }
};

// --- the create form ---

TEST_F(HcJobScreensTest, ABlankNameIsRefusedAndNothingIsWritten) {
  auto form = createForm();
  // The same form takes both names, a null string and one of spaces alone, so the second pass also
  // shows that a refusal leaves the form able to try again.
  for (const QString& name : {QString(), QStringLiteral("   ")}) {
    form->setName(name);
    const auto outcome = form->save(std::nullopt);
    EXPECT_FALSE(outcome.job);
    // A refusal differs from a failure: there is no job in either case, but a refusal leaves the
    // error empty and puts its message on the name field, while a failed write fills the error.
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(form->nameError(), QStringLiteral("A job name is required"));
    EXPECT_FALSE(form->isSaving());
  }
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(HcJobScreensTest, ANameAloneGivesAConditionSurveyOfFiveHoldsToday) {
  auto form = createForm();
  EXPECT_EQ(form->dateButtonText(), QStringLiteral("Survey date: ") + hc::dateText(today()));
  // The spaces on both sides are there to be trimmed: the stored name below has neither the two
  // leading ones nor the trailing one.
  form->setName(QStringLiteral("  Pre-fixture check "));
  const auto outcome = form->save(std::nullopt);
  ASSERT_TRUE(outcome.job);
  // Saving stays on after a success, whereas a refusal or a failure switches it off again.
  EXPECT_TRUE(form->isSaving()) << "the form gives way to the card";
  EXPECT_EQ(outcome.job->name, QStringLiteral("Pre-fixture check"));
  EXPECT_EQ(outcome.job->purpose, HcSurveyPurpose::condition);
  EXPECT_EQ(outcome.job->holdCount, 5);
  EXPECT_EQ(outcome.job->date, today());
  EXPECT_FALSE(outcome.job->vessel);
  // Five holds give six areas, because the main deck is added after the numbered holds. Counts
  // elsewhere in these tests include that extra area.
  EXPECT_EQ(areaLabels(outcome.job->id), (QStringList{"Hold 1", "Hold 2", "Hold 3", "Hold 4", "Hold 5", "Main Deck"}));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM vessel_details")), 0)
      << "an untouched particulars section writes no row";
}

TEST_F(HcJobScreensTest, HoldButtonsStopAtOneAndTwenty) {
  auto form = createForm();
  // Starting from 5, four steps reach 1 and the other six change nothing.
  for (int i = 0; i < 10; ++i) form->decrementHolds();
  EXPECT_EQ(form->holdCount(), 1);
  EXPECT_FALSE(form->canDecrementHolds());
  EXPECT_TRUE(form->canIncrementHolds());
  // From 1, nineteen steps reach 20 and the remaining eleven change nothing.
  for (int i = 0; i < 30; ++i) form->incrementHolds();
  EXPECT_EQ(form->holdCount(), 20);
  EXPECT_FALSE(form->canIncrementHolds());
  // The earliest date is fixed, while the latest moves with the clock: 365 days after today.
  EXPECT_EQ(form->firstPickableDate(), QDate(2020, 1, 1));
  EXPECT_EQ(form->lastPickableDate(), today().addDays(365));
}

TEST_F(HcJobScreensTest, ParticularsDecimalsReadWithAPointOnly) {
  struct Case {
    QString typed;
    std::optional<double> stored;
  };
  // A comma is never guessed at, since it could mark decimals or thousands: "12,5" does not become
  // 12.5 and "12,000" becomes neither 12 nor 12000. Both are stored as no value.
  for (const Case& k : {Case{QStringLiteral("12,5"), std::nullopt}, Case{QStringLiteral("12.5"), 12.5},
                        Case{QStringLiteral("12,000"), std::nullopt}}) {
    ParticularsFormTexts texts;
    // The IMO number goes along in each case so that there is a vessel row to read back, and so
    // that an unreadable tonnage is seen not to cost the other particulars.
    texts.imoNumber = QStringLiteral("9123456");
    texts.grossTonnage = k.typed;
    auto form = createForm();
    form->setName(QStringLiteral("Job ") + k.typed);
    // The controller receives particulars that are already parsed, so here an unreadable figure
    // simply ends up absent and the job is still created. Stopping the create because of such a
    // figure happens in the screen, which the next test covers.
    const auto outcome = form->save(vesselDetailsFromForm(texts));
    ASSERT_TRUE(outcome.job);
    const auto details = jobs().vesselDetailsForJob(outcome.job->id);
    ASSERT_TRUE(details);
    // Both sides are optionals, so one comparison covers a stored number and an absent one.
    EXPECT_EQ(details->grossTonnage(), k.stored) << k.typed.toStdString();
    EXPECT_EQ(details->imoNumber(), QStringLiteral("9123456"));
  }
}

// A particular saying "Not a number" holds "Create Job": the field is named
// and focused (its section opened again when it was closed), and no job is
// made without the figure typed.
TEST_F(HcJobScreensTest, AParticularThatIsNotANumberRefusesTheCreate) {
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew);
  ASSERT_TRUE(screen);
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Hold survey"));
  auto* section = find<ParticularsFormSection>("particularsFormSection");
  section->setExpanded(true);
  auto* gross = find<QLineEdit>("grossTonnageLineEdit");
  QTest::keyClicks(gross, QStringLiteral("1,234.5"));
  EXPECT_EQ(gross->text(), QStringLiteral("1,234.5"));
  // The field's own error shows as soon as the text is typed, before any attempt to create.
  EXPECT_TRUE(find<QLabel>("grossTonnageNumberErrorLabel")->isVisible());
  // Closed on purpose: the section being open after the click then proves that the refusal opened
  // it.
  section->setExpanded(false);
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Gross Tonnage is not a number."));
  EXPECT_TRUE(section->isExpanded());
  saveScreenShots(shell.get(), QStringLiteral("hc_create_job_not_a_number"),
                  [&] { find<QScrollArea>("hcCreateJobScrollArea")->ensureWidgetVisible(gross); });
  // Asks the screen for its focus widget and not the application, because QWidget::focusWidget()
  // answers even when the window is not the active one.
  EXPECT_EQ(screen->focusWidget(), gross);
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
  EXPECT_EQ(jobCount(), 0);

  // Selecting everything makes the typed figure replace the refused one instead of being added to
  // it.
  gross->selectAll();
  QTest::keyClicks(gross, QStringLiteral("1234.5"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  // Stops the test here if no row exists, because the query result is dereferenced just below.
  ASSERT_EQ(jobCount(), 1);
  const auto created = db().queryFirst(QStringLiteral("SELECT id FROM jobs"));
  const auto details = jobs().vesselDetailsForJob(created->asInt(QStringLiteral("id")).value_or(0));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->grossTonnage(), 1234.5);
}

// At the smallest window "Create Job" stands under the form, in reach without
// scrolling; a refused name's error goes once a name is typed; Escape asks
// before typed input is discarded.
TEST_F(HcJobScreensTest, TheFormKeepsItsButtonInReachAndAsksBeforeDiscarding) {
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew);
  ASSERT_TRUE(screen);
  checkCreateFormAtTheSmallestWindow(shell.get(), "hcCreateJobScrollArea", QStringLiteral("hc_create_job"),
                                     QStringLiteral("H"));
  // The check above ends with the discard question on screen. Answering Cancel must leave the same
  // screen instance as the current route, with nothing written.
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  processEvents();
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(HcJobScreensTest, TheFormPicksADateCreatesAndGivesWayToTheCard) {
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew);
  ASSERT_TRUE(screen);
  EXPECT_FALSE(find<ParticularsFormSection>("particularsFormSection")->isExpanded());
  QTest::mouseClick(find<QPushButton>("surveyDateButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(datePickerRange(), std::make_pair(QDate(2020, 1, 1), today().addDays(365)));
  // A leap day inside the allowed range, which also differs from the default of today, so the
  // job's date below can only have come from the picker.
  ASSERT_TRUE(answerDatePicker(QDate(2024, 2, 29)));
  EXPECT_EQ(find<QPushButton>("surveyDateButton")->text(), QStringLiteral("Survey date: 2024-02-29"));

  // The name is still empty, so this first click is refused. The rest of the test completes the
  // same form, which shows that the date picked earlier outlives a refusal.
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(find<QLabel>("nameErrorLabel")->text(), QStringLiteral("A job name is required"));
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Off-hire Rotterdam"));
  // Index 1 is the off-hire purpose, as the card's purpose line confirms below.
  find<QComboBox>("purposeComboBox")->setCurrentIndex(1);
  // Two clicks take the default of 5 holds down to 3.
  QTest::mouseClick(find<QToolButton>("minusToolButton"), Qt::LeftButton);
  QTest::mouseClick(find<QToolButton>("minusToolButton"), Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("holdCountLabel")->text(), QStringLiteral("3"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionJob);
  auto* cardScreen = qobject_cast<HcJobCardScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(cardScreen);
  EXPECT_EQ(cardScreen->controller()->purposeLine(), QStringLiteral("Off-Hire survey - 3 holds"));
  EXPECT_EQ(cardScreen->controller()->job()->date, QDate(2024, 2, 29));
  // The card took the form's place in the navigation stack, so a single pop reaches the start
  // page.
  nav().pop();
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/")) << "back from the card does not return to the form";
}

TEST_F(HcJobScreensTest, AFailingCreateEndsSavingKeepsTheFormAndSaysWhy) {
  // The trigger strikes at the area rows and not at the job row. The job count of 0 at the end
  // therefore shows that a failure part way through leaves no job without its areas.
  db().execute(
      QStringLiteral("CREATE TRIGGER fail_area BEFORE INSERT ON hc_areas BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew));
  QTest::keyClicks(find<QLineEdit>("nameLineEdit"), QStringLiteral("Kept"));
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  // The notice is an optional, so its presence is asserted before the lines below dereference it.
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not create job: "))) << noticeText()->toStdString();
  // Enabled buttons are the visible sign that saving has ended, so the user can try again with the
  // name still in place.
  EXPECT_TRUE(find<QPushButton>("createJobButton")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("surveyDateButton")->isEnabled());
  EXPECT_EQ(find<QLineEdit>("nameLineEdit")->text(), QStringLiteral("Kept"));
  EXPECT_EQ(jobCount(), 0);
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionNew);
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Creating a hold condition job failed")));
}

// --- the edit dialog ---

class HcEditJobTest : public HcJobScreensTest {
 protected:
  // The edit controller gets no database, just a function that stores the new values. Here it
  // writes through the real job repository, so a database error raised by that write comes back to
  // the controller, which turns it into the outcome's error text.
  std::unique_ptr<HcEditJobController> editor(const HcJob& job) {
    return std::make_unique<HcEditJobController>(
        job, [this](long long id, const HcJobValues& v) { jobs().updateJob(id, v); }, clock, *crashLogger);
  }
};

TEST_F(HcEditJobTest, TheDialogClampsKeepsDatesStoresBlanksAsNullAndLeavesAreas) {
  // 25 holds is above the 20 that the form allows, so this job can show what the dialog does with
  // a count out of its range.
  const HcJob big = createJob(25, QStringLiteral("Big"), HcSurveyPurpose::onHire, QStringLiteral("MV Vast"));
  auto e = editor(big);
  // The clamp applies when the dialog opens. Nothing sets the hold count in this test, yet saving
  // any other change stores 20 in place of 25.
  EXPECT_EQ(e->holdCount(), 20);
  // The dialog shows the day first, so 07/03/2025 is 7 March. The column checked below keeps the
  // ISO form 2025-03-07, and an untouched date must survive the trip through both.
  EXPECT_EQ(e->dateText(), QStringLiteral("07/03/2025"));
  // An emptied vessel must be stored as SQL NULL, not as an empty string; the check below looks
  // for a column without a value.
  e->setVessel(QString());
  EXPECT_TRUE(e->submit().saved);
  const DbRow row = jobRow(big.id);
  EXPECT_EQ(row.asInt(QStringLiteral("hold_count")), 20);
  EXPECT_EQ(row.asText(QStringLiteral("date")), QStringLiteral("2025-03-07"));
  EXPECT_FALSE(row.asText(QStringLiteral("vessel")).has_value());
  EXPECT_EQ(row.asText(QStringLiteral("survey_type")), QStringLiteral("on_hire"));

  const HcJob five = createJob(5);
  auto lower = editor(five);
  // Lowering the count changes the number on the job and nothing else: hold_count becomes 3 while
  // all five holds and the main deck stay, so no inspection data is lost through an edit.
  lower->setHoldCount(3);
  EXPECT_TRUE(lower->submit().saved);
  EXPECT_EQ(jobRow(five.id).asInt(QStringLiteral("hold_count")), 3);
  EXPECT_EQ(areaLabels(five.id), (QStringList{"Hold 1", "Hold 2", "Hold 3", "Hold 4", "Hold 5", "Main Deck"}));
}

TEST_F(HcEditJobTest, BlankNamesAndFailuresKeepTheDialog) {
  const HcJob job = createJob(4, QStringLiteral("Name"));
  auto e = editor(job);
  e->setName(QStringLiteral("   "));
  // The refusal comes before any write, so the row still has the old name.
  auto outcome = e->submit();
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(e->nameError(), QStringLiteral("Enter a job name"));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("name")), QStringLiteral("Name"));

  e->setName(QStringLiteral("New name"));
  // From here on updates to the jobs table fail, so the valid name passes the check and the write
  // itself goes wrong.
  failUpdatesOf("jobs");
  outcome = e->submit();
  EXPECT_FALSE(outcome.saved);
  EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Could not save job: "))) << outcome.error.toStdString();
  EXPECT_FALSE(e->isSaving());
  // The typed name is kept after the failure, ready for another attempt.
  EXPECT_EQ(e->name(), QStringLiteral("New name"));
}

// --- the job card ---

TEST_F(HcJobScreensTest, TheHoldNumberDialogStartsAtTheFirstFreeNumber) {
  const HcJob nine = createJob(9);
  // Removes holds 3 and 5 to 9, which leaves 1, 2 and 4. The optional is tested first because an
  // area need not have a number.
  for (const HcArea& area : areas.listAreasForJob(nine.id))
    if (area.areaNumber && (*area.areaNumber == 3 || *area.areaNumber > 4))
      awaitTask(areas.deleteArea(area.id, nine.id));
  auto c = card(nine);
  // The lowest gap wins: with 1, 2 and 4 left the start is 3, not 5, the number after the highest.
  EXPECT_EQ(c->holdNumberStart(), 3);
  // The ceiling is 20 even though the job was made with nine holds, so holds beyond the job's own
  // count can be added.
  EXPECT_EQ(c->holdNumberCeiling(), 20);

  // With more than 20 holds the ceiling rises to the job's 25. Numbers 1 to 25 are all taken, so
  // there is no gap to offer and the start rests on the ceiling.
  const HcJob big = createJob(25);
  auto b = card(big);
  EXPECT_EQ(b->holdNumberStart(), 25);
  EXPECT_EQ(b->holdNumberCeiling(), 25);
  // An empty result means that the area was added. A number already in use is accepted, so two
  // areas may both be hold 25.
  EXPECT_EQ(b->addArea(HcAreaType::hold, 25), std::nullopt);
  // 25 holds, the main deck and the second hold 25 make 27.
  EXPECT_EQ(b->areas().size(), 27u);
  int twentyFives = 0;
  for (const HcArea& area : b->areas()) twentyFives += area.areaNumber == 25 ? 1 : 0;
  EXPECT_EQ(twentyFives, 2);
  // The number 4 is passed along, but a funnel's label does not show one.
  EXPECT_EQ(b->addArea(HcAreaType::funnel, 4), std::nullopt);
  EXPECT_EQ(b->areas().back().displayLabel(), QStringLiteral("Funnel"));
}

TEST_F(HcJobScreensTest, SummaryAndCardTexts) {
  const HcJob one = createJob(1, QStringLiteral("One"), HcSurveyPurpose::preLoading, QStringLiteral("MV Solo"));
  auto c = card(one);
  EXPECT_EQ(c->purposeLine(), QStringLiteral("Pre-Loading survey - 1 hold"));
  EXPECT_EQ(c->title(), QStringLiteral("One"));
  EXPECT_EQ(c->vesselLine(), QStringLiteral("MV Solo"));
  EXPECT_EQ(c->dateText(), QStringLiteral("2025-03-07"));
  EXPECT_EQ(c->vesselPhotosText(), QStringLiteral("0 photos"));
  // One hold and the main deck make two areas.
  EXPECT_EQ(c->areasHeading(), QStringLiteral("Inspection Areas (2)"));
  EXPECT_FALSE(c->showsParticularsCard());
  // The photo is inserted behind the controller's back, so the count changes only after the load
  // that follows.
  JobPhotosRepository(database, storage).insertPhoto(one.id, QStringLiteral("hc_vessel"), QStringLiteral("p/a.jpg"));
  c->load();
  EXPECT_EQ(c->vesselPhotosText(), QStringLiteral("1 photo"));

  // This is a copy, so the changes below touch neither the controller nor the database. The
  // subtitle is worked out from the area it is given alone.
  HcArea area = c->areas()[0];
  EXPECT_EQ(HcJobCardController::areaSubtitle(area), QString());
  area.notes = QStringLiteral("Clean and dry");
  EXPECT_EQ(HcJobCardController::areaSubtitle(area), QStringLiteral("Clean and dry"));
  area.overallGrade = HcOverallGrade::poor;
  EXPECT_EQ(HcJobCardController::areaSubtitle(area), QStringLiteral("Grade: Poor - Clean and dry"));
  // Without notes the separator must go as well, leaving "Grade: Poor" with no trailing dash.
  area.notes = QString();
  EXPECT_EQ(HcJobCardController::areaSubtitle(area), QStringLiteral("Grade: Poor"));
  EXPECT_EQ(HcJobCardController::deleteAreaQuestion(area), QStringLiteral("Delete Hold 1?"));

  // One filled particular is enough to bring up the particulars card. The year built and the
  // delivery date are tried in separate jobs, so neither can hide the other being overlooked.
  VesselParticulars year;
  year.yearBuilt = 2011;
  EXPECT_TRUE(card(createJob(2, QStringLiteral("Y"), HcSurveyPurpose::condition, {}, VesselDetails(0, year)))
                  ->showsParticularsCard());
  VesselParticulars delivery;
  delivery.deliveryDate = QStringLiteral("16-Sep-2021");
  EXPECT_TRUE(card(createJob(2, QStringLiteral("D"), HcSurveyPurpose::condition, {}, VesselDetails(0, delivery)))
                  ->showsParticularsCard());
}

// "+ Add Area" double-clicked opens the area sheet once: the second click,
// which the window system sends to the sheet now under the pointer, picks
// no area.
TEST_F(HcJobScreensTest, ADoubleClickOnAddAreaOpensTheSheetAndPicksNothing) {
  const HcJob job = createJob(3, QStringLiteral("Double"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job)));
  // The sign-in state is asked for at the click, so setting it after the screen has opened is
  // early enough. Without it the click would lead to the login page and not to the sheet.
  signedIn = true;
  auto* add = find<QPushButton>("addAreaButton");
  // The last argument tells the helper which window has opened, so that it can deliver the second
  // click there.
  doubleClickOpeningAWindow(add->window(), add->mapTo(add->window(), add->rect().center()),
                            [&]() -> QWidget* { return topDialog(nav()); });
  processEvents();
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet) << "the first click opened the sheet";
  EXPECT_NE(sheet->objectName(), QStringLiteral("holdNumberDialog")) << "the second click picked an area";
  // All eleven area types are still listed, so the sheet stands as it first opened.
  EXPECT_EQ(sheet->findChildren<HcPickRow*>().size(), 11);
}

TEST_F(HcJobScreensTest, TheCardAddsAreasDeletesThemAndGatesWrites) {
  const HcJob job = createJob(3, QStringLiteral("Gate"));
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job));
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("areasHeadingLabel")->text(), QStringLiteral("Inspection Areas (4)"));
  EXPECT_TRUE(find<QToolButton>("editJobToolButton")->isVisible());

  // Signed out, adding an area and editing the job must each lead to the login page. The buttons
  // stay clickable; the gate acts when they are used.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("addAreaButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  nav().pop();
  processEvents();
  QTest::mouseClick(find<QToolButton>("editJobToolButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  nav().pop();
  processEvents();

  // Deleting needs no account; a dismissed question keeps the area.
  auto cards = [&] { return find<QWidget>("areasWidget")->findChildren<QFrame*>(QStringLiteral("areaCardFrame")); };
  // The lambda searches again at each call, so the counts and indexes follow the card as areas
  // come and go.
  ASSERT_EQ(cards().size(), 4);
  // Index 3 is the main deck, after the three holds. Calling trigger() runs the swipe's action
  // without a simulated drag.
  cards()[3]->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Delete Main Deck?", "This deletes the area and all its locations, findings, and photos. This cannot be undone.",
       "Delete"},
      ConfirmAnswer::Dismiss));
  EXPECT_EQ(cards().size(), 4);
  cards()[3]->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Delete Main Deck?", "This deletes the area and all its locations, findings, and photos. This cannot be undone.",
       "Delete"},
      ConfirmAnswer::Confirm));
  // The delete runs as a task, so the card's disappearance is waited for and not expected at once.
  ASSERT_TRUE(waitUntil([&] { return cards().size() == 3; }));

  // Signed in: the sheet, then the hold number dialog at the first free number.
  signedIn = true;
  QTest::mouseClick(find<QPushButton>("addAreaButton"), Qt::LeftButton);
  processEvents();
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChildren<HcPickRow*>().size(), 11);
  QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("areaType_holdRow")), Qt::LeftButton);
  // For a moment there may be no dialog between the sheet and the next one, so the pointer is
  // tested before its name is read.
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) && topDialog(nav())->objectName() == "holdNumberDialog"; }));
  QDialog* dialog = topDialog(nav());
  // Holds 1 to 3 are taken, so 4 is offered.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("valueLabel"))->text(), QStringLiteral("4"));
  // One step up adds hold 5 and leaves 4 free, a gap that the keyboard part below depends on.
  QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("plusToolButton")), Qt::LeftButton);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("addButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return cards().size() == 4; }));
  processEvents();
  EXPECT_EQ(areaLabels(job.id).last(), QStringLiteral("Hold 5"));

  // From the keyboard: the dialog opens with the keyboard on the number, not
  // on a stepper button, and Enter answers with it.
  QTest::mouseClick(find<QPushButton>("addAreaButton"), Qt::LeftButton);
  processEvents();
  sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("areaType_holdRow")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) && topDialog(nav())->objectName() == "holdNumberDialog"; }));
  dialog = topDialog(nav());
  auto* value = dialog->findChild<QLabel*>(QStringLiteral("valueLabel"));
  // Holds 1, 2, 3 and 5 exist now, so the gap at 4 is offered again, and not 6.
  EXPECT_EQ(value->text(), QStringLiteral("4"));
  // QApplication::focusWidget() answers only for an active window, so the dialog is activated
  // before its focus is checked.
  activeWindowOf(dialog);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == value; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  // Return goes to the window, and so to whatever has the focus. Were that a stepper button, the
  // key might not answer the dialog with the number shown.
  pressOnWindow(dialog, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return cards().size() == 5; }));
  processEvents();
  EXPECT_TRUE(areaLabels(job.id).contains(QStringLiteral("Hold 4"))) << areaLabels(job.id).join(", ").toStdString();
}

TEST_F(HcJobScreensTest, AFailingAreaDeleteBringsTheCardBack) {
  const HcJob job = createJob(2);
  auto c = card(job);
  failDeletesFrom("hc_areas");
  const auto failure = awaitTask(c->deleteArea(c->areas()[0].id));
  // The task's result is an optional failure text: empty after a success, filled here because the
  // delete was made to fail.
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not delete area: ")));
  // Two holds and the main deck are all listed again after the failed delete.
  EXPECT_EQ(c->areas().size(), 3u);
}

TEST_F(HcJobScreensTest, CompletingClosesTheCardAndAnArchivedJobReactivatesAtOnce) {
  const HcJob job = createJob(2, QStringLiteral("Finish"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job)));
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Complete Job"));
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Complete job Finish?", "The job moves to Past Jobs. You can reactivate it later if more work is needed.",
       "Complete", "Cancel", "filled"},
      ConfirmAnswer::Confirm));
  // The card closes by itself once the completion is stored, which brings the start page back.
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("completed"));

  const HcJob archived = createJob(2, QStringLiteral("Old"));
  jobs().setStatus(archived.id, HcJobStatus::archived);
  // The job is read again because the copy from createJob still has the status it was created
  // with, and the card must open with the archived one.
  auto* screen = ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob,
                                                      QVariant::fromValue(*jobs().jobById(archived.id)));
  ASSERT_TRUE(screen);
  EXPECT_TRUE(find<QToolButton>("editJobToolButton")->isVisible());
  // An archived job looks like an active one here, with "Complete Job" and an edit button, yet the
  // click below reactivates it instead of completing it.
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Complete Job"));
  // Reactivating needs neither an account nor a confirmation: the notice follows the click
  // directly.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Job reactivated"));
  EXPECT_EQ(jobRow(archived.id).asText(QStringLiteral("status")), QStringLiteral("active"));

  // A completed job shows "Reactivate Job" and no "Edit Job".
  jobs().setStatus(archived.id, HcJobStatus::completed);
  // The status was written past the card, so it must load again before its buttons and chip can
  // change.
  screen->controller()->load();
  EXPECT_FALSE(find<QToolButton>("editJobToolButton")->isVisible());
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Reactivate Job"));
  EXPECT_TRUE(find<QLabel>("completedChipLabel")->isVisible());
}

// The status change goes through the job kit's completion and the shared job
// repository; a write that is not stored keeps the card and says why.
TEST_F(HcJobScreensTest, ACompletionOrReactivationThatIsNotStoredKeepsTheCardAndSaysWhy) {
  const HcJob job = createJob(2, QStringLiteral("Locked"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job)));
  // SQLite then refuses writes on this connection but still answers reads. It is switched on after
  // the job exists and the card is open, because creating the job has to write.
  db().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Complete job Locked?", "The job moves to Past Jobs. You can reactivate it later if more work is needed.",
       "Complete", "Cancel", "filled"},
      ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Could not complete job: the database is read-only."));
  // The card is still the current route, unlike after a stored completion, which closes it.
  EXPECT_EQ(currentRouteName(), QString(routes::kHoldConditionJob));
  // Writing has to be allowed again before the status can be set for the second half.
  db().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("active"));

  jobs().setStatus(job.id, HcJobStatus::completed);
  auto* screen =
      ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(*jobs().jobById(job.id)));
  ASSERT_TRUE(screen);
  db().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  // Waits for this exact text and not just for a notice, since the one from the failed completion
  // could still be showing.
  ASSERT_TRUE(waitUntil(
      [&] { return noticeText() == QStringLiteral("Could not reactivate job: the database is read-only."); }));

  db().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("completed"));
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Reactivate Job"));
}

TEST_F(HcJobScreensTest, TheCardReloadsAfterAnAreaAndTheEditDialog) {
  const HcJob job = createJob(2, QStringLiteral("Reload"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job)));
  auto tiles = [&] { return find<QWidget>("areasWidget")->findChildren<JobListTile*>(QStringLiteral("areaTile")); };
  QTest::mouseClick(tiles()[0], Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionArea);
  // Written straight to the repository while the area screen covers the card. The new subtitle can
  // therefore only come from the card reloading when the area is popped.
  areas.updateGradeAndNotes(areas.listAreasForJob(job.id)[0].id, HcOverallGrade::good, QStringLiteral("Swept"));
  nav().pop();
  processEvents();
  EXPECT_EQ(tiles()[0]->subtitleLabel()->fullText(), QStringLiteral("Grade: Good - Swept"));

  // The edit dialog: Cancel writes nothing; Save writes and the card reloads.
  QTest::mouseClick(find<QToolButton>("editJobToolButton"), Qt::LeftButton);
  processEvents();
  QDialog* dialog = topDialog(nav());
  ASSERT_TRUE(dialog);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
  EXPECT_EQ(name->text(), QStringLiteral("Reload"));
  EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("surveyDateButton"))->text(), QStringLiteral("07/03/2025"));
  name->setText(QStringLiteral("Changed"));
  // The changed name is still in the field when Cancel is clicked, so the row check below shows
  // that typing alone stores nothing.
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("name")), QStringLiteral("Reload"));

  QTest::mouseClick(find<QToolButton>("editJobToolButton"), Qt::LeftButton);
  processEvents();
  dialog = topDialog(nav());
  dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Renamed"));
  // The list starts at 1 hold, so index 6 means 7 holds, as the purpose line confirms below.
  dialog->findChild<QComboBox*>(QStringLiteral("holdCountComboBox"))->setCurrentIndex(6);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("name")), QStringLiteral("Renamed"));
  EXPECT_EQ(find<QLabel>("purposeLabel")->text(), QStringLiteral("Condition survey - 7 holds"));
  // The new name has to reach the frame's title as well as the row, which shows that the open card
  // took up the saved job.
  EXPECT_EQ(nav().currentRoute()->widget()->findChild<ScreenFrame*>()->title(), QStringLiteral("Renamed"));
}

// Back on the card from an area ("Main Deck", the last of them, just above
// "Recommendations"): the area's tile has the focus, and Enter opens the same
// area again, not the recommendations.
TEST_F(HcJobScreensTest, BackFromAnAreaItsTileHasTheFocusAndEnterOpensItAgain) {
  const HcJob job = createJob(2, QStringLiteral("Focus"));
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job)));
  // Key presses and the application's focus widget both depend on an active window.
  activeWindowOf(shell.get());
  const auto tile = [&](const QString& label) -> QWidget* {
    for (JobListTile* t : find<QWidget>("areasWidget")->findChildren<JobListTile*>(QStringLiteral("areaTile")))
      if (t->isVisible() && t->titleLabel()->text() == label) return t;
    return nullptr;
  };
  const QString mainDeck = areaLabels(job.id).last();
  ASSERT_TRUE(tile(mainDeck)) << mainDeck.toStdString();
  // Used for the first focus alone. After the return the tile is looked up by its label again,
  // since the reload may have replaced the widget.
  QWidget* before = tile(mainDeck);
  before->setFocus(Qt::TabFocusReason);
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionArea; }));
  // Remembered so that the second Enter can be checked against the same area and not merely
  // against the same route.
  const long long opened = nav().currentRoute()->arguments().value<HcArea>().id;
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionJob; }));
  processEvents();
  // The tile must be there and have the focus. Both are tested in one condition because the lookup
  // gives null while no visible tile has that label.
  ASSERT_TRUE(waitUntil([&] { return tile(mainDeck) && QApplication::focusWidget() == tile(mainDeck); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionArea; }));
  EXPECT_EQ(nav().currentRoute()->arguments().value<HcArea>().id, opened);
}

// Pictures of the new job form untouched, refused and filled in, and of the
// edit dialog as it opens and refused, saved with TW_SCREENSHOT_DIR set.
TEST_F(HcEditJobTest, FormPictures) {
  // The pictures are wanted on request, so an ordinary run skips the test before any screen is
  // opened.
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew));
  saveScreenShots(shell.get(), QStringLiteral("hc_form_empty"));
  // Clicked with the name still empty, to bring the form into its refused state for the picture.
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("hc_form_refused"));
  find<QLineEdit>("nameLineEdit")->setText(QStringLiteral("Off-hire Rotterdam"));
  find<QLineEdit>("vesselLineEdit")->setText(QStringLiteral("MV Vast"));
  find<QComboBox>("purposeComboBox")->setCurrentIndex(1);
  QTest::mouseClick(find<QToolButton>("minusToolButton"), Qt::LeftButton);
  saveScreenShots(shell.get(), QStringLiteral("hc_form_filled"));

  nav().pop();
  processEvents();
  // 25 holds again, so the picture shows the dialog with its count clamped to 20.
  const HcJob job = createJob(25, QStringLiteral("Big"), HcSurveyPurpose::onHire, QStringLiteral("MV Vast"));
  // The dialog's task is not awaited, because it stays open until the test itself clicks Cancel
  // below, and waiting here would block. release() gives up the test's ownership of the
  // controller, so nothing here may delete it.
  runAndForget(showHcEditJobDialog(nav().currentRoute()->widget(), job, editor(job).release()));
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("hc_edit_open"));
  auto* dialog = topDialog<QDialog>(nav());
  ASSERT_TRUE(dialog);
  dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QString());
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("hc_edit_refused"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(topDialog(nav()), nullptr);
}

}  // namespace
}  // namespace tw::test
