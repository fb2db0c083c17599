// The tank form's wiring, offscreen in the shell: the tables header opens the
// section (asking for the settings where they are missing), typing into the
// table cells fills the auto fields, submitting closes the form with its
// result, leaving with edits asks first, and the wide and narrow layouts.

#include "modules/draft_survey/screens/ds_tank_form_screen.h"
#include "core/logging/crash_logger.h"
#include "ds_survey_data_fixture.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// The answer is a by-value parameter and so lives in the coroutine frame during the wait,
// independent of the lambda that started it. The delay keeps the form busy long enough to check
// its progress display.
QCoro::Task<std::optional<DsTankTableSettings>> answerLater(std::optional<DsTankTableSettings> answer) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(30));
  co_return answer;
}

// Known settings, intervals and a trim between the columns 0.0 and 0.5: once a sounding is typed,
// both tables have all four cells in use. Tests remove what they want to see missing.
DsTankFormInputs ballastInputs() {
  DsTankFormInputs in;
  in.categoryLabel = QStringLiteral("Ballast");
  in.correctionMode = DsTankCorrectionMode::both;
  in.correctionUnit = DsTankCorrectionUnit::mm;
  in.jobSoundingInterval = 0.1;
  in.jobTrimInterval = 0.5;
  in.surveyTrim = 0.3;
  return in;
}

class DsTankFormScreenTest : public DsSurveyDataTest, protected ScreenFixture {
 protected:
  // Pushes the form over a plain page as its opener would and keeps the
  // push's result.
  DsTankFormScreen* push(const DsTankFormInputs& in) {
    // The plain page gives the form something to return to when it closes.
    useRoutes(pagesTable({QStringLiteral("/")}));
    // The page builder captures its own copy of the inputs, so it does not depend on the caller's
    // reference. The collected result tells a test whether the form has closed and with what
    // value.
    result = collect(nav().push(QStringLiteral("/draft-survey/tank"), [this, in](const RouteContext&) {
      return new DsTankFormScreen(new DsTankFormController(in, app, logger));
    }));
    // Lets the navigation finish its pending work before the current route is asked for its
    // widget.
    processEvents();
    screen = qobject_cast<DsTankFormScreen*>(nav().currentRoute()->widget());
    EXPECT_TRUE(screen);
    return screen;
  }
  template <typename W = QWidget>
  W* get(const char* name) const {
    // A missing widget is reported by its name, and null is returned. Tests that expect a widget
    // to be absent call findIn directly, because this would record a failure.
    W* widget = findIn<W>(screen.data(), name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  void typeInto(const char* name, const char* text) {
    QLineEdit* edit = get<QLineEdit>(name);
    // Focusing does not select the text, so the keys are added to what the field already holds. To
    // replace a value, a test calls selectAll() first. Each key is an edit of its own, so the form
    // also sees the half-typed numbers.
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }
  // The qualified name calls the shared helper; without it this member would call itself.
  void waitUntil(const std::function<bool()>& done) { test::waitUntil(done); }
  // Asks whether the widget would show if the screen did, so a section hidden by the form counts
  // as hidden whatever the state of the window around it.
  bool shown(const char* name) const { return get(name)->isVisibleTo(screen.data()); }

  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  std::shared_ptr<PendingResult> result;
  // A QPointer turns null when the screen is deleted, so a closed form leaves no dangling pointer
  // behind.
  QPointer<DsTankFormScreen> screen;
};

TEST_F(DsTankFormScreenTest, TypingIntoTheCellsFillsTheAutoFieldsAndSubmittingHandsBackTheResult) {
  push(ballastInputs());
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("categoryLabel"))->text(), QStringLiteral("Ballast"));
  EXPECT_EQ(get<QPushButton>("submitButton")->text(), QStringLiteral("Add Tank"));
  EXPECT_FALSE(shown("tablesBodyWidget"));
  EXPECT_TRUE(shown("tablesClosedLineLabel"));
  // Mode and unit are known, so the section opens within the click and no waiting is needed.
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  EXPECT_TRUE(shown("tablesBodyWidget"));
  EXPECT_FALSE(shown("tablesClosedLineLabel"));

  typeInto("soundingLineEdit", "1.25");
  EXPECT_EQ(get<QLabel>("corrFloorT2Label")->text(), QStringLiteral("Correction at 1.20 m / trim 0.5 (mm)"));
  EXPECT_EQ(get<QLabel>("corrTableTrimsLabel")->text(), QStringLiteral("0.0 / 0.5 m"));
  typeInto("corrFloorT1LineEdit", "10");
  typeInto("corrFloorT2LineEdit", "20");
  typeInto("corrCeilT1LineEdit", "30");
  typeInto("corrCeilT2LineEdit", "50");
  // At 1.25 and trim 0.3 the rows give 16 and 42, halfway 29 mm, which moves the sounding to
  // 1.2790 m.
  EXPECT_EQ(get<QLineEdit>("soundingCorrectionLineEdit")->text(), QStringLiteral("29.0000"));
  EXPECT_TRUE(shown("soundingCorrectionAutoLabel"));
  EXPECT_EQ(get<QLabel>("adjustedSoundingLabel")->text(), QStringLiteral("Adjusted sounding: 1.2790 m"));

  EXPECT_EQ(get<QLabel>("volCeilT2Label")->text(), QStringLiteral("Volume at 1.30 m / trim 0.5"));
  typeInto("volFloorT1LineEdit", "100");
  typeInto("volFloorT2LineEdit", "200");
  typeInto("volCeilT1LineEdit", "300");
  typeInto("volCeilT2LineEdit", "500");
  // t = 0.6, f = 0.79: rows 160 and 420.
  EXPECT_EQ(get<QLineEdit>("volumeLineEdit")->text(), QStringLiteral("365.400"));
  EXPECT_TRUE(shown("volumeAutoLabel"));
  // A density of 1 makes the derived weight equal to the volume, and with a derived weight the
  // field for typing one is hidden.
  typeInto("densityLineEdit", "1");
  EXPECT_EQ(get<QLabel>("weightValueLabel")->text(), QStringLiteral("365.400"));
  EXPECT_EQ(get<QLabel>("weightBoxNoteLabel")->text(), QStringLiteral("Derived from volume x density"));
  EXPECT_FALSE(shown("weightFieldWidget"));

  // Typing the volume by hand clears its marker.
  typeInto("volumeLineEdit", "0");
  EXPECT_FALSE(shown("volumeAutoLabel"));

  QTest::mouseClick(get<QPushButton>("submitButton"), Qt::LeftButton);
  EXPECT_TRUE(shown("nameErrorLabel"));
  EXPECT_EQ(get<QLabel>("nameErrorLabel")->text(), QStringLiteral("A tank name is required"));
  // The missing name keeps the form open, so the pushed page has not delivered anything yet.
  EXPECT_FALSE(result->done);
  typeInto("nameLineEdit", "DB 1 P");
  QTest::mouseClick(get<QPushButton>("submitButton"), Qt::LeftButton);
  // Closing the page is finished in the event loop, after which the result is there.
  processEvents();
  ASSERT_TRUE(result->done);
  ASSERT_TRUE(result->value.canConvert<DsTankFormResult>());
  const auto tank = result->value.value<DsTankFormResult>();
  EXPECT_EQ(tank.tankName, QStringLiteral("DB 1 P"));
  // The result carries the table cells and the trims of the bracket along with the volume, not
  // just the final figures.
  EXPECT_EQ(tank.reading.volumeM3, 365.4);
  EXPECT_EQ(tank.reading.corrCeilT2, 50.0);
  EXPECT_EQ(tank.reading.tableTrim2, 0.5);
}

// A field saying "Not a number" holds the submission, named in a notice and
// given the focus; the correction takes a sign, the volume none.
TEST_F(DsTankFormScreenTest, AFieldThatIsNotANumberHoldsTheSubmission) {
  push(ballastInputs());
  typeInto("nameLineEdit", "DB 2 S");
  // The sign makes the volume invalid, while the comma in the density is read as a decimal point
  // and raises no error.
  typeInto("volumeLineEdit", "-80");
  typeInto("densityLineEdit", "1,025");
  EXPECT_TRUE(shown("volumeNumberErrorLabel"));
  EXPECT_FALSE(shown("densityNumberErrorLabel"));
  QTest::mouseClick(get<QPushButton>("submitButton"), Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(result->done);
  EXPECT_EQ(noticeText(), QStringLiteral("Volume (m3) is not a number."));
  // The focus was on the density when the button was clicked, so this shows that the form itself
  // moved it back to the faulty field.
  EXPECT_EQ(screen->focusWidget(), get<QLineEdit>("volumeLineEdit"));

  get<QLineEdit>("volumeLineEdit")->selectAll();
  QTest::keyClicks(get<QLineEdit>("volumeLineEdit"), QStringLiteral("80"));
  get<QLineEdit>("densityLineEdit")->selectAll();
  // Reads as a number, but with the comma left out it is a thousand times the density meant, so
  // the hint differs from the one for text that is no number.
  QTest::keyClicks(get<QLineEdit>("densityLineEdit"), QStringLiteral("1025"));
  EXPECT_EQ(get<QLabel>("densityNumberErrorLabel")->text(), QStringLiteral("Check this value"));
  // Selecting the text first replaces the figure; typing alone would add to it.
  get<QLineEdit>("densityLineEdit")->selectAll();
  QTest::keyClicks(get<QLineEdit>("densityLineEdit"), QStringLiteral("1,025"));
  QTest::mouseClick(get<QPushButton>("submitButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(result->done);
  const auto tank = result->value.value<DsTankFormResult>();
  EXPECT_EQ(tank.reading.volumeM3, 80.0);
  EXPECT_EQ(tank.reading.density, 1.025);
}

TEST_F(DsTankFormScreenTest, TheHeaderAsksForTheSettingsWhenTheyAreMissing) {
  DsTankFormInputs in = ballastInputs();
  in.correctionMode = std::nullopt;
  in.correctionUnit = std::nullopt;
  int asked = 0;
  // The lambda itself only counts and passes the question on, so its reference to the local
  // counter is not used after the wait.
  in.ensureTableSettings = [&asked]() {
    ++asked;
    return answerLater(DsTankTableSettings{DsTankCorrectionMode::sounding, DsTankCorrectionUnit::cm});
  };
  push(in);
  QWidget* header = get("tablesHeaderRow");
  // The keyboard opens the section just as the mouse does, which requires the header to take the
  // focus.
  header->setFocus();
  QTest::keyClick(header, Qt::Key_Return);
  // The question is asked as soon as the key is handled; from then until the answer the progress
  // circle takes the arrow's place.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(shown("tablesProgressCircle"));
  EXPECT_FALSE(shown("tablesArrowLabel"));
  QTest::mouseClick(header, Qt::LeftButton);  // busy: nothing
  EXPECT_EQ(asked, 1);
  waitUntil([this] { return !screen->controller()->settingsBusy(); });
  EXPECT_FALSE(shown("tablesProgressCircle"));
  EXPECT_TRUE(shown("tablesBodyWidget"));
  // The unit comes from the answer, so the labels have to be renewed when it arrives.
  EXPECT_EQ(get<QLabel>("soundingCorrectionLabel")->text(), QStringLiteral("Sounding correction (cm, signed)"));
  EXPECT_TRUE(shown("evenKeelNoteLabel"));
  EXPECT_EQ(get<QLabel>("evenKeelNoteLabel")->text(),
            QStringLiteral("The volume table is even-keel: the trim is already in the corrected sounding."));
  EXPECT_EQ(get<QLabel>("quantitySoundingNameLabel")->text(), QStringLiteral("Adjusted sounding"));
  // The interval row stands in the correction card.
  EXPECT_TRUE(get("correctionCardFrame")->isAncestorOf(get("intervalRowWidget")));
  // Space closes it again.
  QTest::keyClick(header, Qt::Key_Space);
  EXPECT_FALSE(shown("tablesBodyWidget"));
}

TEST_F(DsTankFormScreenTest, VolumeModeHasNoCorrectionStageAndTheIntervalsMoveToTheVolumeCard) {
  DsTankFormInputs in = ballastInputs();
  in.correctionMode = DsTankCorrectionMode::volume;
  // Without a trim there is no bracket: the T2 fields are hidden and a note appears in the volume
  // card.
  in.surveyTrim = std::nullopt;
  push(in);
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  EXPECT_FALSE(shown("correctionStageWidget"));
  // The intervals are needed in this mode too, but the correction card is hidden, so the same row
  // has to stand in the card that remains.
  EXPECT_TRUE(get("quantityCardFrame")->isAncestorOf(get("intervalRowWidget")));
  EXPECT_TRUE(shown("intervalRowWidget"));
  EXPECT_EQ(get<QLabel>("quantitySoundingNameLabel")->text(), QStringLiteral("Sounding"));
  EXPECT_TRUE(shown("quantityTrimNoteLabel"));
  EXPECT_FALSE(shown("volFloorT2FieldWidget"));
  EXPECT_EQ(get<QLineEdit>("soundingIntervalLineEdit")->text(), QStringLiteral("0.1"));
}

TEST_F(DsTankFormScreenTest, FreshWaterTakesItsWeightFromTheTable) {
  DsTankFormInputs in = ballastInputs();
  in.freshWater = true;
  in.categoryLabel = QStringLiteral("Fresh Water");
  in.correctionMode = DsTankCorrectionMode::volume;
  in.jobTrimInterval = std::nullopt;  // no trim bracket: first column
  push(in);
  // Looked up with findIn, since these fields are expected not to exist at all in the fresh water
  // form.
  EXPECT_EQ(findIn<QLineEdit>(screen.data(), "volumeLineEdit"), nullptr);
  EXPECT_EQ(findIn<QLineEdit>(screen.data(), "densityLineEdit"), nullptr);
  EXPECT_EQ(get<QLabel>("weightNoteLabel")->text(), QStringLiteral("From the ship's FW table, in tonnes"));
  EXPECT_EQ(get<QLabel>("tablesClosedLineLabel")->text(),
            QStringLiteral("Optional — derive the correction and weight from the sounding tables"));
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  EXPECT_EQ(get<QLabel>("quantityCardTitleLabel")->text(),
            QStringLiteral("Quantity table (auto-fills the weight below)"));
  // On the 0.1 table 0.5 is itself a row, so the fraction is 0 and the floor value 20 is the
  // reading. The ceiling cell is still needed before anything is filled.
  typeInto("soundingLineEdit", "0.5");
  typeInto("volFloorT1LineEdit", "20");
  typeInto("volCeilT1LineEdit", "30");
  EXPECT_EQ(get<QLabel>("volFloorT1Label")->text(), QStringLiteral("Quantity at 0.50 m (mt)"));
  EXPECT_EQ(get<QLineEdit>("weightLineEdit")->text(), QStringLiteral("20.000"));
  EXPECT_TRUE(shown("weightAutoLabel"));
  // Any typing into the field makes the weight the user's own and removes the marker.
  typeInto("weightLineEdit", "1");
  EXPECT_FALSE(shown("weightAutoLabel"));
}

TEST_F(DsTankFormScreenTest, TabFollowsTheForm) {
  push(ballastInputs());
  // The table fields take part in the order only while the section is open.
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  // The order follows the work: sounding, intervals, the correction cells row by row, the
  // correction they fill, and then the same for the volume. The weight field is in the list
  // because no volume is typed, so the weight is not derived.
  const char* order[] = {"nameLineEdit",         "soundingLineEdit",
                         "tablesHeaderRow",      "soundingIntervalLineEdit",
                         "trimIntervalLineEdit", "corrFloorT1LineEdit",
                         "corrFloorT2LineEdit",  "corrCeilT1LineEdit",
                         "corrCeilT2LineEdit",   "soundingCorrectionLineEdit",
                         "volFloorT1LineEdit",   "volFloorT2LineEdit",
                         "volCeilT1LineEdit",    "volCeilT2LineEdit",
                         "volumeLineEdit",       "densityLineEdit",
                         "weightLineEdit",       "submitButton"};
  get(order[0])->setFocus();
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // The key goes to whichever widget holds the focus, so each step starts where the previous one
    // really ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), get(order[i])) << "after " << order[i - 1];
  }
}

TEST_F(DsTankFormScreenTest, LeavingWithEditsAsksFirst) {
  push(ballastInputs());
  // Prefilled intervals are not edits, so Escape meets no question here.
  QTest::keyClick(get<QLineEdit>("nameLineEdit"), Qt::Key_Escape);
  processEvents();
  ASSERT_TRUE(result->done);  // nothing typed: closes at once without a result
  EXPECT_FALSE(result->value.isValid());

  // A second form with its own pending result, since the first one has already closed.
  push(ballastInputs());
  typeInto("nameLineEdit", "FPT");
  QTest::keyClick(get<QLineEdit>("nameLineEdit"), Qt::Key_Escape);
  processEvents();
  // Confirming the question discards the edits: the form closes and hands back an empty value,
  // just as when nothing was typed.
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  processEvents();
  ASSERT_TRUE(result->done);
  EXPECT_FALSE(result->value.isValid());
}

TEST_F(DsTankFormScreenTest, WideAndNarrowLayouts) {
  DsTankFormInputs in = ballastInputs();
  DsDeductibleTank tank;
  tank.tankName = QStringLiteral("AP");
  tank.volumeM3 = 10;
  tank.weightMt = 10.25;
  in.existingTank = tank;
  // The tank has no density of its own, so the inherited one fills the field and the note says
  // where it comes from.
  in.inheritedDensity = 1.025;
  push(in);
  EXPECT_EQ(get<QPushButton>("submitButton")->text(), QStringLiteral("Save"));
  EXPECT_EQ(get<QLabel>("densityNoteLabel")->text(),
            QStringLiteral("Density from previous survey; change if required."));
  EXPECT_TRUE(shown("densityNoteLabel"));
  // A tank without table data opens with the tables closed.
  EXPECT_FALSE(shown("tablesBodyWidget"));
  QWidget* volume = get("volumeFieldWidget");
  QWidget* density = get("densityCellWidget");
  // Positions are mapped to the screen because the two fields need not share a parent. Side by
  // side means the same height and a clear distance to the right.
  EXPECT_GT(density->mapTo(screen, QPoint()).x(), volume->mapTo(screen, QPoint()).x() + 100);
  EXPECT_EQ(density->mapTo(screen, QPoint()).y(), volume->mapTo(screen, QPoint()).y());
  EXPECT_LE(get("tankFormColumnWidget")->width(), DsTankFormScreen::kWideMaxWidth);

  // Too narrow for two columns: the density moves below the volume and lines up with its left
  // edge.
  shell->resize(600, 700);
  processEvents();
  EXPECT_EQ(density->mapTo(screen, QPoint()).x(), volume->mapTo(screen, QPoint()).x());
  EXPECT_GT(density->mapTo(screen, QPoint()).y(), volume->mapTo(screen, QPoint()).y());
  // The added digit leaves the value at 1.025, but touching the field is enough to make it the
  // user's own, and the note goes.
  typeInto("densityLineEdit", "0");
  EXPECT_FALSE(shown("densityNoteLabel"));
}

// Pictures of the form for a person to look at; written only when
// TW_SCREENSHOT_DIR names a folder.
TEST_F(DsTankFormScreenTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  const auto snap = [&](const QString& name) {
    // The width is part of the file name, so the two sizes do not overwrite each other.
    for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
      shell->resize(size);
      processEvents();
      // Running the event loop for a moment lets layout and painting settle before the picture is
      // taken.
      QTest::qWait(50);
      shell->grab().save(QStringLiteral("%1/%2_%3.png").arg(dir, name).arg(size.width()));
    }
  };
  const auto scrollTo = [&](const char* name) {
    auto* scroll = get<QScrollArea>("tankFormScrollArea");
    // Leaves 40 pixels above or below the widget, so it does not stick to the edge of the picture.
    scroll->ensureWidgetVisible(get(name), 0, 40);
    processEvents();
  };

  // Ballast, volume tables even-keel, no trim bracket: two cells each.
  DsTankFormInputs two = ballastInputs();
  two.correctionMode = DsTankCorrectionMode::sounding;
  two.surveyTrim = std::nullopt;
  push(two);
  typeInto("nameLineEdit", "NO. 1 DB P");
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  typeInto("soundingLineEdit", "1.234");
  // Negative corrections lower the sounding: at 1.234 the table reads -12 + 0.34 x 4 = -10.64 mm,
  // so the volume is looked up at about 1.2234 m.
  typeInto("corrFloorT1LineEdit", "-12");
  typeInto("corrCeilT1LineEdit", "-8");
  typeInto("volFloorT1LineEdit", "120.5");
  typeInto("volCeilT1LineEdit", "131.25");
  typeInto("densityLineEdit", "1.025");
  snap(QStringLiteral("ballast_two_cells"));

  // Ballast, both tables across trim: four cells each.
  push(ballastInputs());
  typeInto("nameLineEdit", "NO. 2 WT S");
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  typeInto("soundingLineEdit", "2.46");
  // Equal cells read 15 mm whatever the trim, which puts the volume lookup at 2.46 + 0.015 = 2.475
  // m.
  for (const char* cell : {"corrFloorT1LineEdit", "corrFloorT2LineEdit", "corrCeilT1LineEdit", "corrCeilT2LineEdit"})
    typeInto(cell, "15");
  const char* volumes[][2] = {{"volFloorT1LineEdit", "210.4"},
                              {"volFloorT2LineEdit", "208.9"},
                              {"volCeilT1LineEdit", "219.7"},
                              {"volCeilT2LineEdit", "218.1"}};
  for (const auto& [cell, value] : volumes) typeInto(cell, value);
  snap(QStringLiteral("ballast_four_cells"));
  // The form is scrolled to its end and taken once more, so that the submit button is in the
  // picture.
  scrollTo("submitButton");
  snap(QStringLiteral("ballast_four_cells_foot"));

  // Fresh water, common layout.
  DsTankFormInputs fw = ballastInputs();
  fw.freshWater = true;
  fw.categoryLabel = QStringLiteral("Fresh Water");
  fw.correctionMode = DsTankCorrectionMode::volume;
  push(fw);
  typeInto("nameLineEdit", "FW TANK P");
  QTest::mouseClick(get("tablesHeaderRow"), Qt::LeftButton);
  typeInto("soundingLineEdit", "3.1");
  // With the same figure in each cell the weight becomes 88 regardless of the row and trim
  // fractions. The survey trim from the shared inputs keeps the second column in use.
  for (const char* cell : {"volFloorT1LineEdit", "volFloorT2LineEdit", "volCeilT1LineEdit", "volCeilT2LineEdit"})
    typeInto(cell, "88");
  snap(QStringLiteral("fresh_water"));
}

}  // namespace
