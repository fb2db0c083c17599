// The draft survey entry screens stay still under the pointer, offscreen on
// the program's database: clicks go through the window to positions read
// before a change, as a surveyor aims at what the screen showed a moment ago.
// On the survey screen the hint lines under the LCF come without moving the
// MTC fields; on the deductions screen the first tank saved with a reading
// leaves the tank list where it was; on the tank form the notes, the error
// lines, the trim column of the tables and the derived weight come and go
// without moving a field. Each is read back from the database.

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
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
  // Where each line edit of the page on top stands in the window, by name:
  // those on screen now, inside the scroll area's viewport.
  QMap<QString, QPoint> fieldsOnScreen() const {
    QMap<QString, QPoint> at;
    auto* viewport = onTop<QScrollArea>("tankFormScrollArea")->viewport();
    const QRect seen(viewport->mapTo(viewport->window(), QPoint()), viewport->size());
    for (auto* edit : top()->findChildren<QLineEdit*>()) {
      if (edit->isVisible() && seen.contains(test::rectInWindow(edit)))
        at.insert(edit->objectName(), test::centreInWindow(edit));
    }
    return at;
  }
  // The fields of before that are on screen now elsewhere.
  QStringList moved(const QMap<QString, QPoint>& before) const {
    const QMap<QString, QPoint> now = fieldsOnScreen();
    QStringList names;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      if (now.contains(it.key()) && now.value(it.key()) != it.value()) names << it.key();
    }
    return names;
  }
  // Clicks where name stood and types text into what took the focus.
  void clickAtAndType(const QMap<QString, QPoint>& at, const QString& name, const QString& text) {
    ASSERT_TRUE(at.contains(name)) << name.toStdString() << " was not on screen";
    test::clickOnWindowAt(shell.get(), at.value(name));
    ASSERT_EQ(focusedName(), name);
    test::typeOnWindow(shell.get(), text);
    test::processEvents();
  }
  // The tank form of "Add Tank" in the ballast section, its tables open.
  DsTankFormScreen* openTankFormWithTables() {
    open<DsDeductionsScreen>(QStringLiteral("/test/deductions"));
    auto* add = onTop<QPushButton>("ballastAddTankPushButton");
    if (!test::waitUntil([&] { return add && add->isVisible(); })) return nullptr;
    test::clickThroughWindow(add);
    if (!test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; })) return nullptr;
    QTest::mouseClick(onTop("tablesHeaderRow"), Qt::LeftButton);
    test::processEvents();
    return onTop("tablesBodyWidget")->isVisible() ? qobject_cast<DsTankFormScreen*>(top()) : nullptr;
  }
  std::optional<DbRow> storedTank(const QString& name) {
    return db().queryFirst(QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE survey_id = ? AND tank_name = ?"),
                           {survey, name});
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

// Tanks added at a working pace from the keyboard at 1000 x 700: the common
// density typed a moment before "Add Tank" is in the form and in the tank;
// the form takes the name typed at once and Enter saves it as its button
// does; "Add Tank" stays where it was for the next tank; and a tank saved
// with its first reading moves no card under it.
TEST_F(DsSteadyLayoutTest, TanksTypedAtOnceAndSavedWithEnterLeaveAddTankAndTheCardsInPlace) {
  useSurveyRoutes();
  shell->resize(1000, 700);
  open<DsDeductionsScreen>(QStringLiteral("/test/deductions"));
  auto* add = onTop<QPushButton>("ballastAddTankPushButton");
  ASSERT_TRUE(test::waitUntil([&] { return add->isVisible(); }));
  test::clickThroughWindow(onTop<QPushButton>("commonModePushButton"));
  auto* density = onTop<QLineEdit>("commonDensityLineEdit");
  ASSERT_TRUE(test::waitUntil([&] { return density->isVisible(); }));
  test::clickThroughWindow(density);
  test::typeOnWindow(shell.get(), QStringLiteral("1.025"));
  const QPoint addAt = test::centreInWindow(add);

  const QStringList names{QStringLiteral("DB 1 P"), QStringLiteral("DB 1 S"), QStringLiteral("DB 2 P")};
  for (int i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    test::clickOnWindowAt(shell.get(), addAt);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
    test::processEvents();
    EXPECT_EQ(onTop<QLabel>("commonDensityLabel")->text(), QStringLiteral("Density: common (1.0250)"));
    EXPECT_EQ(focusedName(), QStringLiteral("nameLineEdit"));
    test::typeOnWindow(shell.get(), names[i]);
    if (i == 0) {
      // A volume: the weight comes from the common density.
      test::clickThroughWindow(onTop<QLineEdit>("volumeLineEdit"));
      test::typeOnWindow(shell.get(), QStringLiteral("80"));
    } else {
      // Enter without a weight: refused, the weight takes the keyboard.
      test::pressOnWindow(shell.get(), Qt::Key_Return);
      test::processEvents();
      ASSERT_TRUE(qobject_cast<DsTankFormScreen*>(top()));
      EXPECT_EQ(focusedName(), QStringLiteral("weightLineEdit"));
      test::typeOnWindow(shell.get(), QString::number(10 + i));
    }
    test::pressOnWindow(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) && tankCard(names[i]); }));
    test::processEvents();
    EXPECT_EQ(test::centreInWindow(onTop("ballastAddTankPushButton")), addAt);
  }
  const std::optional<DbRow> first = storedTank(names[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->asDouble(QStringLiteral("density")), 1.025);
  EXPECT_EQ(first->asDouble(QStringLiteral("weight_mt")), 82.0);
  ASSERT_TRUE(storedTank(names[2]));
  EXPECT_EQ(storedTank(names[2])->asDouble(QStringLiteral("weight_mt")), 12.0);
  test::saveScreenShots(shell.get(), QStringLiteral("deductions_after_three_tanks"));

  // The second tank gets its first reading: the third card stays put.
  const QPoint thirdAt = test::centreInWindow(tankCard(names[2]));
  test::clickThroughWindow(tankCard(names[1]));
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  test::processEvents();
  EXPECT_EQ(focusedName(), QStringLiteral("soundingLineEdit")) << "the first empty field";
  test::typeOnWindow(shell.get(), QStringLiteral("1.2"));
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  test::processEvents();
  EXPECT_EQ(storedTank(names[1])->asDouble(QStringLiteral("sounding_m")), 1.2);
  EXPECT_EQ(test::findIn<QLabel>(tankCard(names[1]), "tankDetailsLabel")->text(), QStringLiteral("Sounding 1.2 m"));
  EXPECT_EQ(test::centreInWindow(tankCard(names[2])), thirdAt);
  EXPECT_EQ(test::centreInWindow(onTop("ballastAddTankPushButton")), addAt);

  // A tank row double-clicked where the form's "Save" appears opens the form
  // once: the second click acts on nothing that appeared under the pointer,
  // the form stays open and the tank as it was. The window's height that
  // puts the third tank's card under "Save" is looked for.
  QPoint saveAt;
  QString focusedByAClick;
  bool under = false;
  for (int height = 700; height >= 560 && !under; height -= 10) {
    shell->resize(1000, height);
    test::processEvents();
    test::clickThroughWindow(tankCard(names[2]));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
    test::processEvents();
    focusedByAClick = focusedName();
    const QRect save = test::rectInWindow(onTop("submitButton"));
    test::pressOnWindow(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
    test::processEvents();
    const QRect both = test::rectInWindow(tankCard(names[2])).intersected(save);
    under = both.width() > 10 && both.height() > 10;
    saveAt = both.center();
  }
  ASSERT_TRUE(under) << "no window height puts the card where Save appears";
  const int tanksBefore = static_cast<int>(
      db().query(QStringLiteral("SELECT id FROM ds_deductible_tanks WHERE survey_id = ?"), {survey}).size());
  QTest::mouseDClick(shell->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, saveAt);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  test::processEvents();
  EXPECT_TRUE(qobject_cast<DsTankFormScreen*>(top())) << "the second click saved and closed the form";
  EXPECT_EQ(static_cast<int>(
                db().query(QStringLiteral("SELECT id FROM ds_deductible_tanks WHERE survey_id = ?"), {survey}).size()),
            tanksBefore);
  // Nor did it take the keyboard to "Save": it is where a single click
  // leaves it, and the sounding typed next is stored.
  EXPECT_EQ(focusedName(), focusedByAClick);
  test::typeOnWindow(shell.get(), QStringLiteral("2.5"));
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  EXPECT_EQ(storedTank(names[2])->asDouble(QStringLiteral("sounding_m")), 2.5);
  shell->resize(1000, 700);
  test::processEvents();

  // The form as it opens for a fourth tank.
  test::clickOnWindowAt(shell.get(), addAt);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsTankFormScreen*>(top()) != nullptr; }));
  test::saveScreenShots(shell.get(), QStringLiteral("tank_form_after_three_tanks"));
}

// The whole tank form on screen: the name's error line after a press on the
// empty form, the adjusted sounding after the first sounding, the trim column
// after the trim interval and the weight derived from volume and density move
// no field, so every click at a place read before typing lands in the field
// that stood there.
TEST_F(DsSteadyLayoutTest, TankFormFieldsStayUnderThePointerWhileTheSurveyorTypes) {
  // The survey's drafts give a trim (by the stern), so the tables can be
  // read across trim once a trim interval is typed.
  db().execute(QStringLiteral("UPDATE ds_surveys SET draft_fwd_p = 5, draft_fwd_s = 5, draft_mid_p = 5.15, "
                              "draft_mid_s = 5.15, draft_aft_p = 5.3, draft_aft_s = 5.3, lf = 0, la = 0 WHERE id = ?"),
               {survey});
  useSurveyRoutes();
  shell->resize(1280, 1700);
  ASSERT_TRUE(openTankFormWithTables());
  ASSERT_FALSE(onTop("corrFloorT2FieldWidget")->isVisible()) << "no trim interval yet";
  const QMap<QString, QPoint> before = fieldsOnScreen();
  ASSERT_TRUE(before.contains(QStringLiteral("weightLineEdit"))) << "the whole form is on screen";

  QTest::mouseClick(onTop<QPushButton>("submitButton"), Qt::LeftButton);
  EXPECT_TRUE(onTop("nameErrorLabel")->isVisible());
  clickAtAndType(before, QStringLiteral("soundingLineEdit"), QStringLiteral("1.234"));
  EXPECT_TRUE(onTop("adjustedSoundingLabel")->isVisible());
  clickAtAndType(before, QStringLiteral("trimIntervalLineEdit"), QStringLiteral("0.5"));
  EXPECT_TRUE(onTop("corrFloorT2FieldWidget")->isVisible()) << "the tables are read across trim";
  clickAtAndType(before, QStringLiteral("corrCeilT1LineEdit"), QStringLiteral("-8"));
  clickAtAndType(before, QStringLiteral("corrFloorT1LineEdit"), QStringLiteral("-12"));
  clickAtAndType(before, QStringLiteral("volFloorT1LineEdit"), QStringLiteral("120.5"));
  clickAtAndType(before, QStringLiteral("volCeilT1LineEdit"), QStringLiteral("131.25"));
  // The volume read from the tables gives the weight with the density.
  clickAtAndType(before, QStringLiteral("densityLineEdit"), QStringLiteral("1.025"));
  EXPECT_TRUE(onTop("weightBoxFrame")->isVisible());
  clickAtAndType(before, QStringLiteral("nameLineEdit"), QStringLiteral("DB 3 P"));

  EXPECT_EQ(moved(before), QStringList());
  const QString volumeText = onTop<QLineEdit>("volumeLineEdit")->text();
  QTest::mouseClick(onTop<QPushButton>("submitButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  const std::optional<DbRow> tank = storedTank(QStringLiteral("DB 3 P"));
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->asDouble(QStringLiteral("sounding_m")), 1.234);
  EXPECT_EQ(tank->asDouble(QStringLiteral("corr_floor_t1")), -12.0);
  EXPECT_EQ(tank->asDouble(QStringLiteral("corr_ceil_t1")), -8.0);
  EXPECT_EQ(tank->asDouble(QStringLiteral("vol_floor_t1")), 120.5);
  EXPECT_EQ(tank->asDouble(QStringLiteral("vol_ceil_t1")), 131.25);
  EXPECT_EQ(tank->asDouble(QStringLiteral("density")), 1.025);
  EXPECT_EQ(tank->asDouble(QStringLiteral("volume_m3")), volumeText.toDouble());
  EXPECT_NEAR(tank->asDouble(QStringLiteral("weight_mt")).value_or(0), volumeText.toDouble() * 1.025, 1e-9);
  // The trim interval typed is the job's from now on.
  const auto jobData =
      db().queryFirst(QStringLiteral("SELECT tank_trim_interval FROM ds_job_data WHERE job_id = ?"), {job});
  ASSERT_TRUE(jobData);
  EXPECT_EQ(jobData->asDouble(QStringLiteral("tank_trim_interval")), 0.5);
}

// A form longer than the window, scrolled to its foot: the weight derived
// once volume and density are typed takes the room the weight field had, so
// the page keeps its length and nothing slides under the pointer.
TEST_F(DsSteadyLayoutTest, AWeightDerivedAtTheFootOfTheTankFormMovesNoField) {
  useSurveyRoutes();
  shell->resize(1000, 700);
  ASSERT_TRUE(openTankFormWithTables());
  QScrollBar* bar = onTop<QScrollArea>("tankFormScrollArea")->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the form is longer than the window";
  bar->setValue(bar->maximum());
  test::processEvents();
  const QMap<QString, QPoint> before = fieldsOnScreen();

  clickAtAndType(before, QStringLiteral("volumeLineEdit"), QStringLiteral("80"));
  clickAtAndType(before, QStringLiteral("densityLineEdit"), QStringLiteral("1.025"));
  ASSERT_TRUE(onTop("weightBoxFrame")->isVisible());
  EXPECT_EQ(onTop<QLabel>("weightValueLabel")->text(), QStringLiteral("82.000"));
  EXPECT_EQ(moved(before), QStringList());
  // The volume corrected where it stood.
  test::clickOnWindowAt(shell.get(), before.value(QStringLiteral("volumeLineEdit")));
  EXPECT_EQ(focusedName(), QStringLiteral("volumeLineEdit"));
  test::saveScreenShots(shell.get(), QStringLiteral("tank_form_weight_derived"), [&] {
    bar->setValue(bar->maximum());
    test::processEvents();
  });

  auto* name = onTop<QLineEdit>("nameLineEdit");
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("DB 4 S"));
  QTest::mouseClick(onTop<QPushButton>("submitButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DsDeductionsScreen*>(top()) != nullptr; }));
  const std::optional<DbRow> tank = storedTank(QStringLiteral("DB 4 S"));
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->asDouble(QStringLiteral("volume_m3")), 80.0);
  EXPECT_EQ(tank->asDouble(QStringLiteral("weight_mt")), 82.0);
}

}  // namespace
