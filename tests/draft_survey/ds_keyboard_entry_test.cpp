// The draft survey screens from the keyboard alone, on the program's
// database: a whole initial survey typed field after field in Tab order (the
// LCF value and its side reached once the mode was chosen, the deductions
// card opened with Enter, back with Escape), a sounding table typed row by
// row into the tank form's cells as Tab gives them, "Create Job" pressed with
// Enter, and the mouse wheel over the survey's drop-downs changing nothing.
// Each is read back from the database.

#include "ds_program_screens_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_create_job_controller.h"
#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_tank_form_screen.h"
#include "qt_printers.h"
#include "screen_shots.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tw;
using namespace std::chrono_literals;

namespace {

class DsKeyboardEntryTest : public test::DsProgramScreensTest {
 protected:
  static QString focusedName() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("<nothing>");
  }
  // Tab, as the surveyor presses it: the next stop must be name.
  void tabTo(const char* name) {
    test::pressOnWindow(shell.get(), Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QLatin1String(name));
  }
  // Tab until name has the focus, at most steps times.
  void tabUntil(const char* name, int steps = 80) {
    for (int i = 0; i < steps && focusedName() != QLatin1String(name); ++i) {
      test::pressOnWindow(shell.get(), Qt::Key_Tab);
    }
    ASSERT_EQ(focusedName(), QLatin1String(name));
  }
  // Types text on the keyboard into whatever has the focus.
  void type(const QString& text) { test::typeOnWindow(shell.get(), text); }
  void tabAndType(const char* name, const QString& text) {
    tabTo(name);
    type(text);
  }
};

TEST_F(DsKeyboardEntryTest, AWholeInitialSurveyTypedFromTheKeyboardIsStored) {
  useSurveyRoutes();
  open<DsSurveyScreen>(QStringLiteral("/test/survey"));
  ASSERT_TRUE(
      test::waitUntil([&] { return top()->findChild<QLineEdit*>(QStringLiteral("draftFwdPLineEdit"))->isVisible(); }));
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();

  // From the title bar down the form, in reading order.
  tabTo("backButton");
  tabTo("menuToolButton");
  tabTo("surveyedAtPickToolButton");
  tabTo("completedAtPickToolButton");
  tabAndType("draftFwdPLineEdit", QStringLiteral("4.50"));
  tabAndType("draftFwdSLineEdit", QStringLiteral("4.52"));
  tabAndType("draftAftPLineEdit", QStringLiteral("5.60"));
  tabAndType("draftAftSLineEdit", QStringLiteral("5.62"));
  tabAndType("draftMidPLineEdit", QStringLiteral("5.01"));
  tabAndType("draftMidSLineEdit", QStringLiteral("5.03"));
  tabAndType("lfLineEdit", QStringLiteral("-3"));
  tabAndType("laLineEdit", QStringLiteral("5"));
  tabAndType("lmLineEdit", QStringLiteral("-0.5"));
  tabAndType("densityObservedLineEdit", QStringLiteral("1.015"));
  tabAndType("hydrometerNoLineEdit", QStringLiteral("H7"));
  tabTo("seastateComboBox");
  test::pressOnWindow(shell.get(), Qt::Key_Down);
  test::pressOnWindow(shell.get(), Qt::Key_Down);
  tabAndType("nearDraftLineEdit", QStringLiteral("5"));
  tabAndType("nearDisplacementLineEdit", QStringLiteral("16000"));
  tabAndType("tpcLineEdit", QStringLiteral("50"));
  // The LCF mode, chosen now: its field and side come next.
  tabTo("lcfModeComboBox");
  test::pressOnWindow(shell.get(), Qt::Key_Down);
  EXPECT_EQ(top()->findChild<QComboBox*>(QStringLiteral("lcfModeComboBox"))->currentText(),
            QStringLiteral("From amidships"));
  tabAndType("lcfValueLineEdit", QStringLiteral("2.5"));
  tabTo("fwdPushButton");
  tabTo("aftPushButton");
  test::pressOnWindow(shell.get(), Qt::Key_Space);
  tabAndType("mtcPlusLineEdit", QStringLiteral("720"));
  tabAndType("mtcMinusLineEdit", QStringLiteral("700"));
  // The deductions card: Enter opens the deductions, Escape comes back to
  // the card.
  tabTo("deductionsPressableRow");
  test::saveScreenShotAsIs(shell.get(), QStringLiteral("survey_deductions_card_focused"));
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  test::pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsSurveyScreen*>(top()) != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return focusedName() == QStringLiteral("deductionsPressableRow"); }))
      << focusedName().toStdString() << " "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "");
  tabTo("notesPlainTextEdit");
  type(QStringLiteral("Calm"));

  // Back writes what is staged and closes the survey.
  test::pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  const DbRow row = surveyRow();
  const std::pair<const char*, double> numbers[] = {
      {"draft_fwd_p", 4.50}, {"draft_fwd_s", 4.52},       {"draft_aft_p", 5.60}, {"draft_aft_s", 5.62},
      {"draft_mid_p", 5.01}, {"draft_mid_s", 5.03},       {"lf", -3.0},          {"la", 5.0},
      {"lm", -0.5},          {"density_observed", 1.015}, {"near_draft", 5.0},   {"near_displacement", 16000.0},
      {"tpc", 50.0},         {"lcf_value", 2.5},          {"mtc_plus", 720.0},   {"mtc_minus", 700.0}};
  for (const auto& [column, value] : numbers) EXPECT_EQ(row.asDouble(QLatin1String(column)), value) << column;
  EXPECT_EQ(row.asText(QStringLiteral("lcf_mode")), QStringLiteral("midships"));
  EXPECT_EQ(row.asInt(QStringLiteral("seastate")), 2);
  EXPECT_EQ(row.asText(QStringLiteral("hydrometer_no")), QStringLiteral("H7"));
  EXPECT_EQ(row.asText(QStringLiteral("notes")), QStringLiteral("Calm"));
}

// Tab from the title bar down the whole survey, at the window's smallest
// size: every control that gets the focus is in view, the first one of the
// scrolled form included, and the walk comes round to the title bar.
TEST_F(DsKeyboardEntryTest, EveryStopOfATabWalkDownTheSurveyIsInView) {
  db().execute(QStringLiteral("UPDATE ds_surveys SET lcf_mode = 'midships' WHERE id = ?"), {survey});
  useSurveyRoutes();
  shell->resize(1000, 700);
  open<DsSurveyScreen>(QStringLiteral("/test/survey"));
  ASSERT_TRUE(
      test::waitUntil([&] { return top()->findChild<QLineEdit*>(QStringLiteral("draftFwdPLineEdit"))->isVisible(); }));
  auto* form = top()->findChild<QScrollArea*>(QStringLiteral("surveyFormScrollArea"));
  ASSERT_TRUE(form);
  // The form scrolled to its end, the focus in the title bar.
  form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
  top()->findChild<QWidget*>(QStringLiteral("menuToolButton"))->setFocus(Qt::MouseFocusReason);
  test::processEvents();
  QStringList walked;
  for (int i = 0; i < 60; ++i) {
    test::pressOnWindow(shell.get(), Qt::Key_Tab);
    test::processEvents(1);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused) << "after " << walked.join(QLatin1Char(' ')).toStdString();
    walked << focused->objectName();
    EXPECT_TRUE(test::wholeOnScreen(focused, shell.get())) << focused->objectName().toStdString();
    if (focused->objectName() == QStringLiteral("backButton")) break;
  }
  EXPECT_EQ(walked.first(), QStringLiteral("surveyedAtPickToolButton")) << walked.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(walked.last(), QStringLiteral("backButton")) << "round to the title bar";
  EXPECT_TRUE(walked.contains(QStringLiteral("notesPlainTextEdit")));
}

TEST_F(DsKeyboardEntryTest, ASoundingTableTypedRowByRowLandsInItsCells) {
  // Drafts that give a trim by the stern of 1.1 m: the table trims are 1.0
  // and 1.5 once a trim interval of 0.5 is typed in the form.
  db().execute(QStringLiteral("UPDATE ds_surveys SET draft_fwd_p = 4.5, draft_fwd_s = 4.5, draft_aft_p = 5.6, "
                              "draft_aft_s = 5.6, draft_mid_p = 5.05, draft_mid_s = 5.05, lf = 0, la = 0, lm = 0 "
                              "WHERE id = ?"),
               {survey});
  useSurveyRoutes();
  open<DsDeductionsScreen>(QStringLiteral("/test/deductions"));
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  tabUntil("ballastAddTankPushButton");
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();

  tabTo("backButton");
  tabAndType("nameLineEdit", QStringLiteral("DB 1 P"));
  tabAndType("soundingLineEdit", QStringLiteral("1.25"));
  tabTo("tablesHeaderRow");
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  tabTo("soundingIntervalLineEdit");
  // The trim interval brings the second table trim: its cells appear now.
  tabAndType("trimIntervalLineEdit", QStringLiteral("0.5"));
  tabAndType("corrFloorT1LineEdit", QStringLiteral("10"));
  tabAndType("corrFloorT2LineEdit", QStringLiteral("20"));
  tabAndType("corrCeilT1LineEdit", QStringLiteral("30"));
  tabAndType("corrCeilT2LineEdit", QStringLiteral("50"));
  tabTo("soundingCorrectionLineEdit");
  tabAndType("volFloorT1LineEdit", QStringLiteral("100"));
  tabAndType("volFloorT2LineEdit", QStringLiteral("200"));
  tabAndType("volCeilT1LineEdit", QStringLiteral("300"));
  tabAndType("volCeilT2LineEdit", QStringLiteral("500"));
  tabTo("volumeLineEdit");
  tabAndType("densityLineEdit", QStringLiteral("1"));
  tabTo("submitButton");
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));

  const auto tank = db().queryFirst(QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE survey_id = ?"), {survey});
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->asText(QStringLiteral("tank_name")), QStringLiteral("DB 1 P"));
  EXPECT_EQ(tank->asDouble(QStringLiteral("table_trim_1")), 1.0);
  EXPECT_EQ(tank->asDouble(QStringLiteral("table_trim_2")), 1.5);
  const std::pair<const char*, double> cells[] = {{"corr_floor_t1", 10}, {"corr_floor_t2", 20}, {"corr_ceil_t1", 30},
                                                  {"corr_ceil_t2", 50},  {"vol_floor_t1", 100}, {"vol_floor_t2", 200},
                                                  {"vol_ceil_t1", 300},  {"vol_ceil_t2", 500}};
  for (const auto& [column, value] : cells) EXPECT_EQ(tank->asDouble(QLatin1String(column)), value) << column;
}

// The wheel turned over the survey's drop-downs while the surveyor scrolls
// the form: the form scrolls, the choices stay and nothing is written.
TEST_F(DsKeyboardEntryTest, TheWheelOverTheSurveysDropDownsScrollsAndWritesNothing) {
  db().execute(QStringLiteral("UPDATE ds_surveys SET lcf_mode = 'midships', lcf_value = -2.5, seastate = 2 "
                              "WHERE id = ?"),
               {survey});
  const auto rowText = [this]() { return test::columnsText(surveyRow()); };
  const QString before = rowText();
  useSurveyRoutes();
  open<DsSurveyScreen>(QStringLiteral("/test/survey"));
  auto* mode = top()->findChild<QComboBox*>(QStringLiteral("lcfModeComboBox"));
  auto* seastate = top()->findChild<QComboBox*>(QStringLiteral("seastateComboBox"));
  ASSERT_TRUE(test::waitUntil([&] { return mode->isVisible(); }));
  auto* scroll = top()->findChild<QScrollArea*>(QStringLiteral("surveyFormScrollArea"));
  ASSERT_TRUE(scroll);
  top()->findChild<QLineEdit*>(QStringLiteral("draftFwdPLineEdit"))->setFocus();
  for (QComboBox* box : {seastate, mode}) {
    SCOPED_TRACE(box->objectName().toStdString());
    scroll->ensureWidgetVisible(box, 0, 200);
    test::processEvents();
    const int at = scroll->verticalScrollBar()->value();
    for (int i = 0; i < 3; ++i) test::turnWheel(box, -120);
    test::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->value(), at);
  }
  EXPECT_EQ(mode->currentText(), QStringLiteral("From amidships"));
  EXPECT_EQ(seastate->currentIndex(), 2);
  test::pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(rowText(), before);
  EXPECT_EQ(db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log"))->asInt(QStringLiteral("c")), 0);
}

// Enter on the focused "Create Job" creates the job, as a click does.
TEST_F(DsKeyboardEntryTest, EnterOnTheFocusedCreateJobCreatesTheJob) {
  RouteTable table = test::pagesTable({QStringLiteral("/"), QStringLiteral("/draft-survey")});
  table.add(routes::kDraftSurveyNew,
            [this](const RouteContext&) { return new DsCreateJobScreen(new DsCreateJobController(*app, clock)); });
  table.add(routes::kDraftSurveyJob, test::namedPage);
  useRoutes(std::move(table));
  test::activeWindowOf(shell.get());
  open<QWidget>(QStringLiteral("/draft-survey"));
  open<DsCreateJobScreen>(routes::kDraftSurveyNew);
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  tabTo("backButton");
  tabAndType("nameLineEdit", QStringLiteral("Grain 7"));
  tabUntil("createJobButton");
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return nav().currentRoute()->name() == routes::kDraftSurveyJob; }));
  const auto row = db().queryFirst(QStringLiteral("SELECT name, cargo_type FROM jobs WHERE name = 'Grain 7'"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asText(QStringLiteral("cargo_type")), QStringLiteral("draft_survey"));
}

}  // namespace
