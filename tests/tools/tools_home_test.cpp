/*
 * Drives the Tools home page and its Cargo Intake tool through real widgets, with simulated clicks
 * and key presses, and checks what the page shows and, in places, the controller's values. The
 * first fixture opens the home page on a route table; the second builds on it and clicks through
 * to the intake page. Widgets are found by object name, so renaming one breaks the tests. Layout
 * and visibility settle in the event loop, so many checks follow a processEvents call, and port
 * rows are fetched again after rows come or go.
 */
#include "app/app_routes.h"
#include "app/placeholder_screen.h"
#include "core/database/app_database.h"
#include "core/modules/module_registry.h"
#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"
#include "input_support.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/tools/screens/cargo_intake_screen.h"
#include "modules/tools/screens/tools_home_screen.h"
#include "modules/tools/screens/tools_registry.h"
#include "modules/tools/screens/tools_routes.h"
#include "modules/tools/sea_distance/screens/sea_distance_screen.h"
#include "modules/tools/stowage_factors/screens/stowage_list_screen.h"
#include "modules/tools/tools_manifest.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/icons.h"
#include "shell/screen_frame.h"
#include "test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace tw;
using namespace tw::test;

namespace {

// Supplies the route set-up and lookups that the intake tests also inherit. Tests here reach the
// current page through the navigator rather than keeping their own record of what is open.
class ToolsHomeTest : public TidewickTest, protected ScreenFixture {
 protected:
  // Builds a table with the root page plus the Tools route, installs it and opens that route. The
  // table is moved into the fixture, so it must be complete before useRoutes. Callers check the
  // result for null before using it.
  ToolsHomeScreen* openHome() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    // The hub pushes the home under "/tools"; the test names it the same way.
    table.add(routes::kTools, buildToolsHome);
    useRoutes(std::move(table));
    return open<ToolsHomeScreen>(routes::kTools);
  }

  QWidget* top() const { return nav().currentRoute()->widget(); }

  // Uses EXPECT because ASSERT returns without a value and so can't be used in a function that
  // returns one. A missing field is reported by name and null goes back to the caller.
  QLineEdit* edit(QWidget* screen, const char* name) const {
    auto* e = findIn<QLineEdit>(screen, name);
    EXPECT_TRUE(e) << name;
    return e;
  }
};

}  // namespace

TEST_F(ToolsHomeTest, TheHubListsToolsThirdWithoutABadgeAndOpensTheHomeUnderItsName) {
  const ModuleManifest manifest = toolsManifest();
  EXPECT_FALSE(manifest.databaseModule);
  EXPECT_FALSE(manifest.bundleCodec);
  EXPECT_FALSE(manifest.badgeLoader);

  AppDatabase database(env.scratchDir() + QStringLiteral("/hub.db"));
  database.initialize();
  ModuleRegistry registry;
  // Registration order is what puts Tools third: the checks below read it as cards[2].
  for (const ModuleManifest& m : {draftSurveyManifest(database), stowageManifest(database), toolsManifest()}) {
    registerModuleDescription(m, registry, database);
  }
  useRoutes(appRouteTable(registeredHubModules(&registry)));
  auto* hub = qobject_cast<InspectionHubScreen*>(top());
  ASSERT_TRUE(hub);
  processEvents(20);
  const QList<ModuleCard*> cards = hub->cards();
  // Fatal on purpose, since the lines below index the list up to 2.
  ASSERT_EQ(cards.size(), 3);
  EXPECT_EQ(cards[2]->objectName(), QStringLiteral("toolsCard"));
  EXPECT_EQ(cards[2]->titleLabel()->text(), QStringLiteral("Tools"));
  EXPECT_TRUE(cards[2]->badgeLabel()->isHidden());
  // The app's own table has no entry for the Tools route, so the name seen after the click must
  // come from the hub's push and not from a table lookup.
  EXPECT_FALSE(nav().routeTable().contains(routes::kTools));

  cards[2]->click();
  processEvents();
  EXPECT_EQ(nav().currentRoute()->name(), routes::kTools);
  EXPECT_TRUE(qobject_cast<ToolsHomeScreen*>(top()));
}

TEST_F(ToolsHomeTest, TheHomeShowsOneCardPerToolAndEachTapBuildsAFreshUnnamedPage) {
  ToolsHomeScreen* home = openHome();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->findChild<ScreenFrame*>()->title(), QStringLiteral("Tools"));
  const QStringList titles{QStringLiteral("Cargo Intake"), QStringLiteral("Sea Distance"),
                           QStringLiteral("Stowage Factors")};
  const QStringList icons{QStringLiteral("scale_outlined"), QStringLiteral("route_outlined"),
                          QStringLiteral("inventory_2_outlined")};
  // Both sizes are asserted before the loop, which indexes the registry and the cards side by side
  // from 0 to 2.
  ASSERT_EQ(toolsRegistry().size(), 3);
  ASSERT_EQ(home->cards().size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toolsRegistry()[i].title, titles[i]);
    EXPECT_EQ(home->cards()[i]->titleLabel()->text(), titles[i]);
    EXPECT_EQ(home->cards()[i]->findChild<QLabel*>(QStringLiteral("iconLabel"))->property("iconName"), icons[i]);
    // Comparing names alone would pass for an icon that was never added, so the name is also
    // looked up in the icon set.
    EXPECT_TRUE(Icons::exists(icons[i]));
  }
  // Two columns of square cells: the third card starts the second row.
  const QRect first = home->cards()[0]->geometry();
  const QRect third = home->cards()[2]->geometry();
  EXPECT_EQ(first.width(), first.height());
  EXPECT_EQ(third.left(), first.left());
  // QRect::bottom() is top + height - 1, hence the + 1 before the 16 pixel gap. A card at top 0
  // with height 100 has bottom 99, and the next row starts at 116.
  EXPECT_EQ(third.top(), first.bottom() + 1 + 16);

  // Typing into the intake tool is forgotten once it closes.
  QTest::mouseClick(find<ModuleCard>("cargoIntakeCard"), Qt::LeftButton);
  // Held by a guard: once the page is gone a new one may take its address.
  QPointer<CargoIntakeScreen> intake = qobject_cast<CargoIntakeScreen*>(top());
  ASSERT_TRUE(intake);
  EXPECT_EQ(nav().currentRoute()->name(), QString());
  QTest::keyClicks(edit(intake, "summerDwtLineEdit"), QStringLiteral("50000"));
  // This field opens filled with 150, so it is cleared first; typing alone would add the digits to
  // that text.
  edit(intake, "freshWaterLineEdit")->clear();
  QTest::keyClicks(edit(intake, "freshWaterLineEdit"), QStringLiteral("20"));
  nav().pop();
  processEvents();
  // The same home object is back on top: it stayed alive under the tool page and was not rebuilt.
  EXPECT_EQ(top(), home);

  QTest::mouseClick(find<ModuleCard>("cargoIntakeCard"), Qt::LeftButton);
  auto* again = qobject_cast<CargoIntakeScreen*>(top());
  ASSERT_TRUE(again);
  EXPECT_TRUE(intake.isNull() || again != intake.data());
  // The default is back instead of the 20 typed earlier, which shows that the figures live and die
  // with the page.
  EXPECT_EQ(edit(again, "freshWaterLineEdit")->text(), QStringLiteral("150"));
  EXPECT_EQ(edit(again, "summerDwtLineEdit")->text(), QString());
  nav().pop();
  processEvents();

  QTest::mouseClick(find<ModuleCard>("seaDistanceCard"), Qt::LeftButton);
  EXPECT_TRUE(qobject_cast<SeaDistanceScreen*>(top()));
  nav().pop();
  processEvents();

  QTest::mouseClick(find<ModuleCard>("stowageFactorsCard"), Qt::LeftButton);
  EXPECT_TRUE(qobject_cast<StowageListScreen*>(top()));
  EXPECT_EQ(nav().currentRoute()->name(), QString());
}

// Inherits the helpers, not the tests: GoogleTest does not run the base fixture's tests again for
// a derived one.
class CargoIntakeScreenTest : public ToolsHomeTest {
 protected:
  // Takes the user's path, home page then card, instead of building the screen directly. Gives
  // null if the home did not open or the click led to another page, so each test asserts the
  // result first.
  CargoIntakeScreen* openIntake() {
    ToolsHomeScreen* home = openHome();
    if (!home) return nullptr;
    QTest::mouseClick(find<ModuleCard>("cargoIntakeCard"), Qt::LeftButton);
    return qobject_cast<CargoIntakeScreen*>(top());
  }

  // Probes the names portRow1Frame to portRow6Frame and keeps the rows not hidden within the
  // screen. The index in the result is the position among visible rows, counted from 0, while the
  // names count from 1. The list is a snapshot: call again after adding or removing a port.
  QList<QFrame*> portRows(QWidget* screen) const {
    QList<QFrame*> rows;
    for (int i = 1; i <= 6; ++i) {
      auto* row = screen->findChild<QFrame*>(QStringLiteral("portRow%1Frame").arg(i));
      if (row && row->isVisibleTo(screen)) rows << row;
    }
    return rows;
  }

  // Clears first because key clicks insert at the cursor. The text goes in as key events, so it
  // meets the same input handling as a user's typing, which setText would partly bypass.
  static void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(CargoIntakeScreenTest, TypedFiguresDriveTheResultsCard) {
  CargoIntakeScreen* s = openIntake();
  ASSERT_TRUE(s);
  auto* message = findIn<QLabel>(s, "resultMessageLabel");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), CargoIntakeController::promptText());
  EXPECT_TRUE(findIn<QLabel>(s, "footnoteLabel"));
  // The layout has to settle before the prompt heights are read, as they are the baseline for the
  // comparison once a result is shown.
  processEvents();
  auto* resultsCard = findIn<QWidget>(s, "resultsCardFrame");
  const int promptHeight = resultsCard->height();
  auto* column = findIn<QWidget>(s, "cargoIntakeColumnWidget");
  const int promptColumnHeight = column->height();

  // Letters are dropped; commas group thousands.
  // Letters are kept and refused, never dropped (5x0,0y00 is not 50,000).
  type(edit(s, "summerDwtLineEdit"), QStringLiteral("5x0,0y00"));
  EXPECT_EQ(edit(s, "summerDwtLineEdit")->text(), QStringLiteral("5x0,0y00"));
  EXPECT_TRUE(findIn<QLabel>(s, "summerDwtNumberErrorLabel")->isVisible());
  // A refused entry leaves the figure unset, not 0 and not the leading 5.
  EXPECT_EQ(s->controller()->vessel().summerDwt, std::nullopt);
  type(edit(s, "summerDwtLineEdit"), QStringLiteral("50,000"));
  EXPECT_EQ(s->controller()->vessel().summerDwt, 50000);
  type(edit(s, "summerDraftLineEdit"), QStringLiteral("12.0"));
  type(edit(s, "tpcLineEdit"), QStringLiteral("50"));
  type(edit(s, "displacementLineEdit"), QStringLiteral("60000"));
  type(edit(s, "bunkersRobLineEdit"), QStringLiteral("1000"));
  // value(0) gives null on an empty list where [0] would be invalid, so the assertion below can
  // report it.
  QFrame* row = portRows(s).value(0);
  ASSERT_TRUE(row);
  // Searched within the row, because port rows repeat the same object names.
  type(findIn<QLineEdit>(row, "permissibleDraftLineEdit"), QStringLiteral("11.5"));
  type(findIn<QLineEdit>(row, "densityLineEdit"), QStringLiteral("1.010"));
  auto* intake = findIn<QLabel>(s, "maxIntakeLabel");
  ASSERT_TRUE(intake);
  EXPECT_EQ(intake->text(), QStringLiteral("46,087 MT"));
  // The card kept the room of a result, so the page did not jump.
  processEvents();
  EXPECT_NEAR(resultsCard->height(), promptHeight, 4);
  EXPECT_NEAR(column->height(), promptColumnHeight, 4);
  EXPECT_EQ(findIn<QLabel>(s, "governedByLabel")->text(), QStringLiteral("Governed by draft at port 1"));
  // The number in this name counts the rows of the limits list, not the ports: row 2 holds the
  // draft limit of port 1.
  auto* governingRow = findIn<QWidget>(s, "limitRow2Widget");
  ASSERT_TRUE(governingRow);
  EXPECT_TRUE(governingRow->property("governing").toBool());
  EXPECT_EQ(findIn<QLabel>(governingRow, "limitLabel")->text(), QStringLiteral("Draft - Port 1 (load)"));

  // The basis drop-down shows the one field of its basis.
  auto* basis = findIn<QComboBox>(s, "fwaBasisComboBox");
  EXPECT_TRUE(edit(s, "displacementLineEdit")->isVisibleTo(s));
  EXPECT_FALSE(edit(s, "manualFwaLineEdit")->isVisibleTo(s));
  basis->setCurrentIndex(2);
  EXPECT_FALSE(edit(s, "displacementLineEdit")->isVisibleTo(s));
  EXPECT_TRUE(edit(s, "manualFwaLineEdit")->isVisibleTo(s));
  // Switching basis takes the hidden field's figure out of the calculation but leaves its text in
  // place, so going back to index 0 shows 60000 again.
  EXPECT_EQ(s->controller()->vessel().displacement, std::nullopt);
  basis->setCurrentIndex(0);
  EXPECT_EQ(edit(s, "displacementLineEdit")->text(), QStringLiteral("60000"));

  // The cubic card opens on its button and its figures then count.
  auto* cubic = findIn<QWidget>(s, "cubicContentWidget");
  EXPECT_FALSE(cubic->isVisibleTo(s));
  QTest::mouseClick(findIn<QToolButton>(s, "cubicToolButton"), Qt::LeftButton);
  EXPECT_TRUE(cubic->isVisibleTo(s));
  type(edit(s, "capacityLineEdit"), QStringLiteral("20,000"));
  // A stowage factor is volume per tonne, so 20,000 / 0.45 gives about 44,444. That is below the
  // 46,087 the draft allows, so the cubic limit takes over.
  type(edit(s, "stowageFactorLineEdit"), QStringLiteral("0.45"));
  EXPECT_EQ(findIn<QLabel>(s, "governedByLabel")->text(), QStringLiteral("Governed by cubic capacity"));
  // Closing the card drops its figures from the result, and the draft at port 1 governs again.
  QTest::mouseClick(findIn<QToolButton>(s, "cubicToolButton"), Qt::LeftButton);
  EXPECT_FALSE(cubic->isVisibleTo(s));
  EXPECT_EQ(findIn<QLabel>(s, "governedByLabel")->text(), QStringLiteral("Governed by draft at port 1"));
}

// Bunkers ROB typed in a way the field refuses says "Not a number" under it,
// and the card shows no intake while it does: it names the field instead.
TEST_F(CargoIntakeScreenTest, ARefusedBunkersRobShowsNoIntakeAndIsNamed) {
  CargoIntakeScreen* s = openIntake();
  ASSERT_TRUE(s);
  type(edit(s, "summerDwtLineEdit"), QStringLiteral("50,000"));
  type(edit(s, "summerDraftLineEdit"), QStringLiteral("12.0"));
  type(edit(s, "tpcLineEdit"), QStringLiteral("50"));
  type(edit(s, "displacementLineEdit"), QStringLiteral("60000"));
  type(edit(s, "bunkersRobLineEdit"), QStringLiteral("1000"));
  QFrame* row = portRows(s).value(0);
  ASSERT_TRUE(row);
  type(findIn<QLineEdit>(row, "permissibleDraftLineEdit"), QStringLiteral("11.5"));
  type(findIn<QLineEdit>(row, "densityLineEdit"), QStringLiteral("1.010"));
  ASSERT_TRUE(findIn<QLabel>(s, "maxIntakeLabel"));

  for (const char* text : {"1.234,5", "1e5", "12,5", "+3", "7a"}) {
    SCOPED_TRACE(text);
    type(edit(s, "bunkersRobLineEdit"), QString::fromLatin1(text));
    processEvents();
    EXPECT_TRUE(findIn<QLabel>(s, "bunkersRobNumberErrorLabel")->isVisible());
    // findIn also returns hidden widgets, as the error label check after the loop shows, so null
    // here means the label is gone from the page and not just hidden.
    EXPECT_FALSE(findIn<QLabel>(s, "maxIntakeLabel"));
    EXPECT_FALSE(findIn<QWidget>(s, "governingBadgeFrame"));
    auto* message = findIn<QLabel>(s, "resultMessageLabel");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Bunkers ROB is not a number."));
  }
  // The callback climbs from the message through its parents to the nearest scroll area and
  // scrolls there, with a 200 pixel vertical margin so that the surroundings of the message are in
  // the picture too.
  saveScreenShots(shell.get(), QStringLiteral("cargo_intake_refused_rob"), [s] {
    auto* message = findIn<QLabel>(s, "resultMessageLabel");
    for (QWidget* w = message; w; w = w->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        scroll->ensureWidgetVisible(message, 0, 200);
        break;
      }
    }
  });

  type(edit(s, "bunkersRobLineEdit"), QStringLiteral("1,000"));
  EXPECT_FALSE(findIn<QLabel>(s, "bunkersRobNumberErrorLabel")->isVisible());
  // Looked up afresh, since the earlier label went away while the entry was refused.
  auto* intake = findIn<QLabel>(s, "maxIntakeLabel");
  ASSERT_TRUE(intake);
  EXPECT_EQ(intake->text(), QStringLiteral("46,087 MT"));
}

TEST_F(CargoIntakeScreenTest, PortsAreAddedUpToSixAndRemovedDownToOne) {
  CargoIntakeScreen* s = openIntake();
  ASSERT_TRUE(s);
  auto* add = findIn<QPushButton>(s, "addPortButton");
  ASSERT_EQ(portRows(s).size(), 1);
  EXPECT_FALSE(findIn<QToolButton>(portRows(s)[0], "removePortToolButton")->isVisibleTo(s));
  EXPECT_FALSE(findIn<QWidget>(portRows(s)[0], "consumptionWidget")->isVisibleTo(s));
  EXPECT_EQ(add->text(), QStringLiteral("Add port"));

  // One port is there at the start, so five clicks reach the limit of six.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(add, Qt::LeftButton);
  processEvents();
  QList<QFrame*> rows = portRows(s);
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(add->text(), QStringLiteral("Maximum 6 ports"));
  EXPECT_FALSE(add->isEnabled());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(findIn<QLabel>(rows[i], "portHeaderLabel")->text(), QStringLiteral("Port %1").arg(i + 1));
    auto* remove = findIn<QToolButton>(rows[i], "removePortToolButton");
    EXPECT_TRUE(remove->isVisibleTo(s));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove port"));
    // Consumption is asked for from the second port on; the first row keeps the field hidden.
    EXPECT_EQ(findIn<QWidget>(rows[i], "consumptionWidget")->isVisibleTo(s), i > 0);
  }

  // The second row's figures move up when the first goes, consumption hidden.
  type(findIn<QLineEdit>(rows[1], "bunkersConsumedLineEdit"), QStringLiteral("75"));
  QTest::mouseClick(findIn<QToolButton>(rows[0], "removePortToolButton"), Qt::LeftButton);
  processEvents();
  // The old list still describes six rows, so it is read again before indexing.
  rows = portRows(s);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(add->isEnabled());
  EXPECT_EQ(add->text(), QStringLiteral("Add port"));
  EXPECT_EQ(findIn<QLineEdit>(rows[0], "bunkersConsumedLineEdit")->text(), QStringLiteral("75"));
  EXPECT_FALSE(findIn<QWidget>(rows[0], "consumptionWidget")->isVisibleTo(s));

  // From five rows this takes four passes. The rows are fetched on each pass, and the loop ends
  // only because each click removes one.
  while (portRows(s).size() > 1) {
    QTest::mouseClick(findIn<QToolButton>(portRows(s).last(), "removePortToolButton"), Qt::LeftButton);
    processEvents();
  }
  EXPECT_FALSE(findIn<QToolButton>(portRows(s)[0], "removePortToolButton")->isVisibleTo(s));
}

// Tab from the first field round the whole screen, with three port rows and
// the cubic card open: every control is reached once and the walk comes back
// to the first field (the port rows' port fields no longer send it round the
// rows for ever).
TEST_F(CargoIntakeScreenTest, TabReachesEveryControlAndComesBackToTheFirst) {
  CargoIntakeScreen* s = openIntake();
  ASSERT_TRUE(s);
  for (int i = 0; i < 2; ++i) QTest::mouseClick(findIn<QPushButton>(s, "addPortButton"), Qt::LeftButton);
  // Opened so that the cubic fields count as tab stops too.
  QTest::mouseClick(findIn<QToolButton>(s, "cubicToolButton"), Qt::LeftButton);
  processEvents();
  activeWindowOf(s);
  const QList<QWidget*> stops = tabStopsOf(s);
  // Guards the check below: with an empty list of stops nothing could be missed and the test would
  // pass without testing anything.
  ASSERT_GT(stops.size(), 20);
  QWidget* first = findIn<QToolButton>(s, "backButton");
  const QList<QWidget*> walk = tabRoundFrom(first);
  ASSERT_LT(walk.size(), 200) << "Tab never came back to the start";
  QStringList missed;
  for (QWidget* stop : stops)
    if (!walk.contains(stop)) missed << stop->objectName();
  EXPECT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char(' ')).toStdString();
  // A set drops repeats, so equal sizes mean that no control was visited twice.
  EXPECT_EQ(QSet<QWidget*>(walk.cbegin(), walk.cend()).size(), walk.size()) << "each control once";
  for (int row = 1; row <= 3; ++row) {
    QWidget* port = findIn<QLineEdit>(portRows(s)[row - 1], "portLineEdit");
    EXPECT_TRUE(walk.contains(port)) << "port row " << row;
  }
}

TEST_F(CargoIntakeScreenTest, TabRunsFromTheDeductiblesIntoThePortRowsAndOnToAddPort) {
  CargoIntakeScreen* s = openIntake();
  ASSERT_TRUE(s);
  QTest::mouseClick(findIn<QPushButton>(s, "addPortButton"), Qt::LeftButton);
  processEvents();
  // Tab is sent to the application's focus widget, which exists only while one of its windows is
  // active.
  s->window()->activateWindow();
  QLineEdit* ballast = edit(s, "unpumpableBallastLineEdit");
  ballast->setFocus();
  processEvents();
  QList<QFrame*> rows = portRows(s);
  ASSERT_EQ(rows.size(), 2);
  // Sends Tab to whatever has focus and returns where focus went. Each call moves one stop on, so
  // the order of the checks below is the tab order itself.
  const auto next = [&] {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget();
  };
  // The remove button is a stop here because there are two ports; with a single port it is hidden
  // and Tab would pass it by.
  EXPECT_EQ(next(), findIn<QToolButton>(rows[0], "removePortToolButton"));
  EXPECT_EQ(next(), findIn<QLineEdit>(rows[0], "portLineEdit"));
  EXPECT_EQ(next(), findIn<QComboBox>(rows[0], "portTypeComboBox"));
  EXPECT_EQ(next(), findIn<QComboBox>(rows[0], "zoneComboBox"));
  EXPECT_EQ(next(), findIn<QLineEdit>(rows[0], "permissibleDraftLineEdit"));
  EXPECT_EQ(next(), findIn<QLineEdit>(rows[0], "densityLineEdit"));
  EXPECT_EQ(next(), findIn<QToolButton>(rows[1], "removePortToolButton")) << "the first row's consumption is hidden";
}
