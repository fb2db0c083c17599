// The draft survey entry screens stay still under the pointer, offscreen on
// the program's database: clicks go through the window to positions read
// before a change, as a surveyor aims at what the screen showed a moment ago.
// On the survey screen the hint lines under the LCF come without moving the
// MTC fields; on the deductions screen the first tank saved with a reading
// leaves the tank list where it was. Each is read back from the database.

#include "ds_program_screens_fixture.h"
#include "input_support.h"
#include "modules/draft_survey/screens/ds_tank_form_controller.h"
#include "modules/draft_survey/screens/ds_tank_form_screen.h"
#include "qt_printers.h"
#include "screen_shots.h"
#include "shell/pressable_row.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace tw;

namespace {

class DsSteadyLayoutTest : public test::DsProgramScreensTest {
 protected:
  template <typename W = QWidget>
  W* onTop(const char* name) const {
    return test::findIn<W>(top(), name);
  }
  static QString focusedName() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("<nothing>");
  }
  // The tank card of that name on the screen on top.
  PressableRow* tankCard(const QString& name) const {
    for (auto* row : top()->findChildren<PressableRow*>()) {
      if (row->property("tankName").toString() == name) return row;
    }
    return nullptr;
  }
  void addEmptyBallastTank(const QString& name) {
    db().execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, "
                                "weight_mt, created_at, updated_at) VALUES (?, ?, 'ballast', ?, 0, 't', 't')"),
                 {QStringLiteral("tank-") + name, survey, name});
  }
};

TEST_F(DsSteadyLayoutTest, ValuesTypedIntoTheMtcFieldsAfterTheLcfLandWhereThePointerAimed) {
  useSurveyRoutes();
  open<DsSurveyScreen>(QStringLiteral("/test/survey"));
  ASSERT_TRUE(test::waitUntil([&] {
    auto* lcf = onTop<QLineEdit>("lcfValueLineEdit");
    return onTop<QComboBox>("lcfModeComboBox")->isVisible() && lcf;
  }));
  // The LCF given from amidships.
  auto* mode = onTop<QComboBox>("lcfModeComboBox");
  mode->setFocus();
  test::pressOnWindow(shell.get(), Qt::Key_Down);
  ASSERT_EQ(mode->currentText(), QStringLiteral("From amidships"));
  auto* lcf = onTop<QLineEdit>("lcfValueLineEdit");
  auto* mtcMinus = onTop<QLineEdit>("mtcMinusLineEdit");
  onTop<QScrollArea>("surveyFormScrollArea")->ensureWidgetVisible(mtcMinus, 0, 120);
  test::processEvents();
  ASSERT_TRUE(lcf->isVisible());

  // Where the MTC fields stand before the LCF is typed.
  const QPoint plusAt = test::centreInWindow(onTop("mtcPlusLineEdit"));
  const QPoint minusAt = test::centreInWindow(mtcMinus);
  test::clickThroughWindow(lcf);
  ASSERT_EQ(focusedName(), QStringLiteral("lcfValueLineEdit"));
  test::typeOnWindow(shell.get(), QStringLiteral("2.5"));
  test::processEvents();
  // Both hint lines came.
  EXPECT_TRUE(onTop("lcfMidshipsHelpLabel")->isVisible());
  EXPECT_EQ(onTop<QLabel>("lcfMidshipsHelpLabel")->text(), QStringLiteral("2.5 m fwd of amidships -> -2.5"));
  EXPECT_TRUE(onTop("derivedLcfLabel")->isVisible());
  test::clickOnWindowAt(shell.get(), plusAt);
  EXPECT_EQ(focusedName(), QStringLiteral("mtcPlusLineEdit"));
  test::typeOnWindow(shell.get(), QStringLiteral("620"));
  test::clickOnWindowAt(shell.get(), minusAt);
  EXPECT_EQ(focusedName(), QStringLiteral("mtcMinusLineEdit"));
  test::typeOnWindow(shell.get(), QStringLiteral("600"));
  test::saveScreenShots(shell.get(), QStringLiteral("survey_after_the_lcf"),
                        [&] { onTop<QScrollArea>("surveyFormScrollArea")->ensureWidgetVisible(mtcMinus, 0, 120); });

  // Back writes what is staged.
  test::pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  const DbRow row = surveyRow();
  EXPECT_EQ(row.asDouble(QStringLiteral("lcf_value")), -2.5);
  EXPECT_EQ(row.asDouble(QStringLiteral("mtc_plus")), 620.0);
  EXPECT_EQ(row.asDouble(QStringLiteral("mtc_minus")), 600.0);
}

TEST_F(DsSteadyLayoutTest, AfterTheFirstTankSaveAClickWhereTheNextTankStoodOpensThatTank) {
  const QStringList names{QStringLiteral("DB 1 P"), QStringLiteral("DB 1 S"), QStringLiteral("DB 2 P"),
                          QStringLiteral("DB 2 S")};
  for (const QString& name : names) addEmptyBallastTank(name);
  useSurveyRoutes();
  open<DsDeductionsScreen>(QStringLiteral("/test/deductions"));
  ASSERT_TRUE(test::waitUntil([&] { return tankCard(names[1]) && tankCard(names[1])->isVisible(); }));
  auto* ballastTotal = onTop<QLineEdit>("ballastTotalLineEdit");
  ASSERT_TRUE(ballastTotal);
  EXPECT_TRUE(ballastTotal->isVisible());
  EXPECT_TRUE(ballastTotal->isEnabled()) << "typed while every tank is empty";

  const QPoint nextTankAt = test::centreInWindow(tankCard(names[1]));
  test::clickThroughWindow(tankCard(names[0]));
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  auto* form = qobject_cast<DsTankFormScreen*>(top());
  ASSERT_EQ(form->controller()->inputs().existingTank->tankName, names[0]);
  auto* weight = onTop<QLineEdit>("weightLineEdit");
  weight->selectAll();
  QTest::keyClicks(weight, QStringLiteral("125.5"));
  QTest::mouseClick(onTop<QPushButton>("submitButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] {
    return qobject_cast<DsDeductionsScreen*>(top()) && tankCard(names[0]) &&
           !onTop<QLineEdit>("ballastTotalLineEdit")->isEnabled();
  }));
  test::processEvents();

  // "Ballast total" keeps its place, disabled, and says why.
  ballastTotal = onTop<QLineEdit>("ballastTotalLineEdit");
  EXPECT_TRUE(ballastTotal->isVisible());
  EXPECT_EQ(onTop<QLabel>("ballastTotalHelpLabel")->text(), DsDeductionsController::kTankSumHelp);
  EXPECT_EQ(test::centreInWindow(tankCard(names[1])), nextTankAt);

  test::clickOnWindowAt(shell.get(), nextTankAt);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  form = qobject_cast<DsTankFormScreen*>(top());
  EXPECT_EQ(form->controller()->inputs().existingTank->tankName, names[1]);
  // The picture of the deductions as the first save left them.
  test::pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  test::saveScreenShots(shell.get(), QStringLiteral("deductions_after_the_first_tank_save"));
  const auto first =
      db().queryFirst(QStringLiteral("SELECT weight_mt FROM ds_deductible_tanks WHERE survey_id = ? AND tank_name = ?"),
                      {survey, names[0]});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->asDouble(QStringLiteral("weight_mt")), 125.5);
}

}  // namespace
