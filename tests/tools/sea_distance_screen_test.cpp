// The sea distance page driven offscreen: the port picker sheet, the route
// option chips switching the badge and the map, the departure pickers and
// the wide and narrow layouts.

#include "modules/tools/sea_distance/screens/sea_distance_screen.h"
#include "input_support.h"
#include "modules/tools/sea_distance/widgets/port_search_sheet.h"
#include "modules/tools/sea_distance/widgets/sea_distance_map.h"
#include "modules/tools/widgets/choice_chip.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "shell/confirm_dialog.h"
#include "shell/type_ahead.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::sea_distance;
using namespace tw::test;

namespace {

const char* kGraph = R"json({
  "nodes": [
    {"id": "north", "lat": 50, "lon": 0, "type": "waypoint", "name": "North Sea"},
    {"id": "suezN", "lat": 31, "lon": 32, "type": "canal", "name": "Suez Canal"},
    {"id": "ocean", "lat": 5, "lon": 80, "type": "waypoint"},
    {"id": "cape", "lat": -35, "lon": 20, "type": "cape", "name": "Cape of Good Hope"}
  ],
  "edges": [
    {"a": "north", "b": "suezN", "canal": "suez"},
    {"a": "suezN", "b": "ocean"},
    {"a": "north", "b": "cape"},
    {"a": "cape", "b": "ocean", "canal": "south_africa"}
  ]
})json";

QList<Port> testPorts() {
  QList<Port> ports{{QStringLiteral("NLRTM"), QStringLiteral("Rotterdam"), QStringLiteral("Netherlands"), 51, 1},
                    {QStringLiteral("SGSIN"), QStringLiteral("Singapore"), QStringLiteral("Singapore"), 6, 80},
                    {QStringLiteral("DEHAM"), QStringLiteral("Hamburg"), QStringLiteral("Germany"), 53, 10}};
  // Seventy ports matching "po", more than the sheet lists.
  for (int i = 0; i < 70; ++i) {
    ports.append({QStringLiteral("XP%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Port %1").arg(i),
                  QStringLiteral("Testland"), 10, 10});
  }
  return ports;
}

SeaDistanceController::Sources testSources() {
  return {[]() -> QCoro::Task<QList<Port>> { co_return testPorts(); }, []() { return QByteArray(kGraph); },
          []() { return QByteArray(R"({"type": "FeatureCollection", "features": []})"); }};
}

class SeaDistanceScreenTest : public TidewickTest, protected ScreenFixture {
 protected:
  SeaDistanceScreen* openScreen(SeaDistanceController::Sources sources = testSources()) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/sea-distance"),
              [sources](const RouteContext&) { return new SeaDistanceScreen(sources); });
    useRoutes(std::move(table));
    auto* screen = open<SeaDistanceScreen>(QStringLiteral("/sea-distance"));
    if (screen) {
      EXPECT_TRUE(waitUntil([screen]() { return screen->controller()->isLoaded(); }));
    }
    processEvents();
    return screen;
  }

  PortSearchSheet* openSheet(const char* field) {
    QTest::mouseClick(find<QWidget>(field), Qt::LeftButton);
    processEvents();
    return topDialog<PortSearchSheet>(nav());
  }

  void pick(const char* field, const char* query, int row = 0) {
    PortSearchSheet* sheet = openSheet(field);
    ASSERT_TRUE(sheet) << field;
    QTest::keyClicks(sheet->searchEdit(), query);
    ASSERT_GT(sheet->rows().size(), row);
    QTest::mouseClick(sheet->rows()[row], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this, sheet]() { return topDialog<PortSearchSheet>(nav()) != sheet; }));
    processEvents();
  }

  // The window manager gives the main window the keyboard (again).
  void activateMainWindow() {
    shell->activateWindow();
    EXPECT_TRUE(waitUntil([this]() { return QGuiApplication::focusWindow() == shell->windowHandle(); }));
  }

  // Typed as a surveyor types, 20 ms a key, each key to the window the
  // window system has active (whatever widget of it has the keyboard).
  static void typeAtPace(const QString& text) {
    for (const QChar c : text) {
      QWindow* active = QGuiApplication::focusWindow();
      ASSERT_TRUE(active);
      QTest::keyClick(active, c.toLatin1());
      QTest::qWait(20);
    }
  }

  QString fieldText(const char* field) const { return findIn<QLabel>(find<QWidget>(field), "fieldTextLabel")->text(); }
  QString resultText(const char* name) const {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
  }
};

}  // namespace

TEST_F(SeaDistanceScreenTest, ThePortSheetSearchesFromTwoCharactersUpToSixtyPortsAndPicksOne) {
  openScreen();
  EXPECT_EQ(fieldText("fromPortWidget"), "Search port...");
  PortSearchSheet* sheet = openSheet("fromPortWidget");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->searchEdit()->hasFocus());
  EXPECT_EQ(sheet->searchEdit()->placeholderText(), "Port name, code or country");
  EXPECT_LE(sheet->width(), BottomSheet::kMaxWidth);
  EXPECT_LE(sheet->height(), shell->height() * 75 / 100);
  auto* hint = sheet->findChild<QLabel*>(QStringLiteral("portHintLabel"));
  EXPECT_EQ(hint->text(), "Type at least 2 characters");
  QTest::keyClicks(sheet->searchEdit(), " p ");
  EXPECT_EQ(hint->text(), "Type at least 2 characters");
  sheet->searchEdit()->clear();
  QTest::keyClicks(sheet->searchEdit(), "po");
  EXPECT_EQ(sheet->rows().size(), PortSearchSheet::kMatchLimit);
  QTest::keyClicks(sheet->searchEdit(), "zz");
  EXPECT_TRUE(sheet->rows().isEmpty());
  EXPECT_EQ(hint->text(), "No matching ports");
  sheet->searchEdit()->clear();
  QTest::keyClicks(sheet->searchEdit(), "rott");
  ASSERT_EQ(sheet->rows().size(), 1);
  EXPECT_EQ(findIn<QLabel>(sheet->rows()[0], "portNameLabel")->text(), "Rotterdam");
  EXPECT_EQ(findIn<QLabel>(sheet->rows()[0], "portDetailLabel")->text(), "NLRTM - Netherlands");
  // Enter on a focused row picks it as a click does.
  sheet->rows()[0]->setFocus();
  QTest::keyClick(sheet->rows()[0], Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_EQ(fieldText("fromPortWidget"), "Rotterdam (NLRTM)");

  // Dismissing the sheet changes nothing.
  sheet = openSheet("fromPortWidget");
  ASSERT_TRUE(sheet);
  QTest::keyClick(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  EXPECT_EQ(fieldText("fromPortWidget"), "Rotterdam (NLRTM)");
}

// The port list from the keyboard: Down from the search field into the
// list, Up and Down along it (Up from the first row back to the field),
// Enter picks the row, Escape closes the sheet.
TEST_F(SeaDistanceScreenTest, APortIsChosenFromTheListWithTheArrowKeysAndEnter) {
  openScreen();
  PortSearchSheet* sheet = openSheet("fromPortWidget");
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->searchEdit(), "po");
  const QList<QWidget*> rows = sheet->rows();
  ASSERT_GE(rows.size(), 3);
  QTest::keyClick(sheet->searchEdit(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), rows[0]);
  QTest::keyClick(rows[0], Qt::Key_Down);
  QTest::keyClick(rows[1], Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), rows[2]);
  QTest::keyClick(rows[2], Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), rows[1]);
  QTest::keyClick(rows[1], Qt::Key_Up);
  QTest::keyClick(rows[0], Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), sheet->searchEdit());
  QTest::keyClick(sheet->searchEdit(), Qt::Key_Down);
  QTest::keyClick(rows[0], Qt::Key_Down);
  const QString chosen = findIn<QLabel>(rows[1], "portNameLabel")->text();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_TRUE(fieldText("fromPortWidget").startsWith(chosen + QStringLiteral(" (")));

  sheet = openSheet("toPortWidget");
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->searchEdit(), "rott");
  QTest::keyClick(sheet->searchEdit(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  EXPECT_EQ(fieldText("toPortWidget"), "Search port...");
}

// A port field with the keyboard's focus takes letters as they are typed:
// the first opens the picker with it in the search, the rest follow there,
// and Down then Enter picks the port. Keys go to whatever window the window
// system has active, as a surveyor types.
TEST_F(SeaDistanceScreenTest, LettersTypedIntoAFocusedPortFieldGoIntoItsSearch) {
  openScreen();
  activeWindowOf(shell.get());
  find<QWidget>("toPortWidget")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(activeWindowOf(shell.get()), 'R');
  PortSearchSheet* sheet = topDialog<PortSearchSheet>(nav());
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == sheet->searchEdit(); }));
  EXPECT_EQ(sheet->searchEdit()->text(), QStringLiteral("R"));
  for (const QChar c : QStringLiteral("otterdam")) {
    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    processEvents();
  }
  EXPECT_EQ(sheet->searchEdit()->text(), QStringLiteral("Rotterdam"));
  ASSERT_FALSE(sheet->matches().isEmpty());
  EXPECT_EQ(sheet->matches().front().code, QStringLiteral("NLRTM"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), sheet->rows().front());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_EQ(fieldText("toPortWidget"), QStringLiteral("Rotterdam (NLRTM)"));

  // Space still presses the field: the picker opens with an empty search.
  find<QWidget>("fromPortWidget")->setFocus(Qt::TabFocusReason);
  pressOnWindow(shell.get(), Qt::Key_Space);
  sheet = topDialog<PortSearchSheet>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->searchEdit()->text(), QString());
}

// Each port field, focused as Tab leaves it, takes a whole name typed at a
// surveyor's pace from the first key on: every letter reaches the search,
// also those typed while the picker is opening, and Enter picks the
// highlighted first match. After a via port is picked the keyboard is on the
// via field, so the next letters open its picker again.
TEST_F(SeaDistanceScreenTest, AFocusedPortFieldSearchesEveryLetterTypedAtPaceAndEnterPicksTheFirstMatch) {
  openScreen();
  activateMainWindow();
  // The via field stands only while there is a via port: one is picked first.
  QTest::mouseClick(find<QPushButton>("addViaButton"), Qt::LeftButton);
  processEvents();
  PortSearchSheet* sheet = topDialog<PortSearchSheet>(nav());
  ASSERT_TRUE(sheet);
  typeAtPace(QStringLiteral("Port 1"));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  ASSERT_EQ(fieldText("viaPortWidget"), QStringLiteral("Port 1 (XP001)"));
  // The window manager gives the page the keyboard back.
  activateMainWindow();
  EXPECT_TRUE(waitUntil([this]() { return QApplication::focusWidget() == find<QWidget>("viaPortWidget"); }))
      << "the keyboard is on the via field";

  const struct {
    const char* field;
    const char* name;
    const char* shown;
  } rows[] = {
      {"fromPortWidget", "Rotterdam", "Rotterdam (NLRTM)"}, {"toPortWidget", "Singapore", "Singapore (SGSIN)"},
      {"viaPortWidget", "Hamburg", "Hamburg (DEHAM)"},      {"fromPortWidget", "Hamburg", "Hamburg (DEHAM)"},
      {"toPortWidget", "Rotterdam", "Rotterdam (NLRTM)"},   {"viaPortWidget", "Singapore", "Singapore (SGSIN)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " " + row.name);
    QWidget* field = find<QWidget>(row.field);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    ASSERT_EQ(QGuiApplication::focusWindow(), shell->windowHandle());
    typeAtPace(QString::fromLatin1(row.name));
    sheet = topDialog<PortSearchSheet>(nav());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->searchEdit()->text(), QString::fromLatin1(row.name));
    ASSERT_EQ(sheet->highlightedRow(), 0);
    EXPECT_EQ(sheet->matches().front().name, QString::fromLatin1(row.name));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
    processEvents();
    EXPECT_EQ(fieldText(row.field), QString::fromLatin1(row.shown));
    activateMainWindow();
    EXPECT_TRUE(waitUntil([field]() { return QApplication::focusWidget() == field; }));
  }

  // Clearing the via port puts the keyboard on the button that adds one.
  QTest::mouseClick(find<QToolButton>("viaPortClearToolButton"), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([this]() { return QApplication::focusWidget() == find<QWidget>("addViaButton"); }));
}

// A dead key that reaches the port field while its picker is about to open
// accents the next letter of the search, as in a field: "C", "^", "o" search
// "Cô".
TEST_F(SeaDistanceScreenTest, ADeadKeyBeforeThePickerOpensAccentsTheNextLetter) {
  openScreen();
  activateMainWindow();
  find<QWidget>("fromPortWidget")->setFocus(Qt::TabFocusReason);
  // With no turn of the event loop between them: the picker is not open yet.
  const struct {
    int key;
    const char* text;
  } keys[] = {{Qt::Key_C, "C"}, {Qt::Key_Dead_Circumflex, ""}, {Qt::Key_O, "o"}, {Qt::Key_T, "t"}};
  for (const auto& key : keys) {
    QKeyEvent press(QEvent::KeyPress, key.key, Qt::NoModifier, QString::fromUtf8(key.text));
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  }
  ASSERT_TRUE(waitUntil([this]() { return topDialog<PortSearchSheet>(nav()) != nullptr; }));
  EXPECT_EQ(topDialog<PortSearchSheet>(nav())->searchEdit()->text(), QStringLiteral("Côt"));
}

// A figure typed on "Add via port (optional)" belongs to the voyage: it goes
// to the speed, replacing its value, and opens no search.
TEST_F(SeaDistanceScreenTest, AFigureTypedOnAddViaPortGoesToTheSpeed) {
  openScreen();
  activateMainWindow();
  find<QWidget>("addViaButton")->setFocus(Qt::TabFocusReason);
  typeAtPace(QStringLiteral("10.5"));
  processEvents();
  EXPECT_FALSE(topDialog<PortSearchSheet>(nav())) << "no search opened";
  EXPECT_EQ(find<QLineEdit>("speedLineEdit")->text(), QStringLiteral("10.5"));
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("speedLineEdit"));
}

// Keys already on their way with the one that opens the picker (read from
// the window system in one go, before the picker's window exists) reach the
// page, not the picker: they join its search all the same, from a port field
// and from "Add via port (optional)" pressed with Return alike.
TEST_F(SeaDistanceScreenTest, KeysArrivingWithTheOneThatOpensThePickerJoinItsSearch) {
  openScreen();
  activateMainWindow();
  const struct {
    const char* control;
    const char* keys;
    const char* searched;
  } rows[] = {{"fromPortWidget", "Rot", "Rot"}, {"toPortWidget", "San An", "San An"}, {"addViaButton", "\rHam", "Ham"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control);
    find<QWidget>(row.control)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>(row.control));
    // Each key to whatever has the keyboard, with no turn of the event loop
    // between them.
    for (const char c : std::string(row.keys)) {
      const QString text = c == '\r' ? QStringLiteral("\r") : QString(QLatin1Char(c));
      const int key = c == '\r' ? int(Qt::Key_Return) : int(QChar(QLatin1Char(c)).toUpper().unicode());
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      QApplication::sendEvent(QApplication::focusWidget(), &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
      QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    EXPECT_FALSE(topDialog<PortSearchSheet>(nav())) << "the picker opens on the next turn";
    ASSERT_TRUE(waitUntil([this]() { return topDialog<PortSearchSheet>(nav()) != nullptr; }));
    PortSearchSheet* sheet = topDialog<PortSearchSheet>(nav());
    EXPECT_EQ(sheet->searchEdit()->text(), QString::fromLatin1(row.searched));
    QTest::keyClick(sheet->searchEdit(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
    activateMainWindow();
  }
}

// Letters typed the moment a picker closed, while its answer is still being
// taken, open the next search with them: none is lost.
TEST_F(SeaDistanceScreenTest, LettersTypedAsThePickerClosesOpenTheNextSearch) {
  openScreen();
  activateMainWindow();
  find<QWidget>("fromPortWidget")->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ro"));
  ASSERT_TRUE(waitUntil([this]() { return topDialog<PortSearchSheet>(nav()) != nullptr; }));
  QTest::keyClick(topDialog<PortSearchSheet>(nav())->searchEdit(), Qt::Key_Escape);
  // At once, before the event loop turns.
  ASSERT_FALSE(topDialog<PortSearchSheet>(nav()));
  QWidget* from = find<QWidget>("fromPortWidget");
  from->setFocus(Qt::TabFocusReason);
  QWidget* field = from->focusProxy() ? from->focusProxy() : from;
  for (const char c : std::string("Rot")) {
    const QString text = QString(QLatin1Char(c));
    const int key = QChar(QLatin1Char(c)).toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
  }
  ASSERT_TRUE(waitUntil([this]() { return topDialog<PortSearchSheet>(nav()) != nullptr; }));
  EXPECT_EQ(topDialog<PortSearchSheet>(nav())->searchEdit()->text(), QStringLiteral("Rot"));
}

// Tab after a port name picks the highlighted match and moves the keyboard
// to the next port field, whose search the next letters start whole: From,
// To, then the via port ("Add via port (optional)" while there is none), then
// the speed; Shift+Tab picks and goes back. Also when Tab comes with the letters, before
// the picker has opened.
TEST_F(SeaDistanceScreenTest, TabPicksThePortAndTheNextLettersSearchTheNextField) {
  openScreen();
  activateMainWindow();
  const auto focusName = [] {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing";
  };
  const auto tab = [](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab, modifiers);
  };
  find<QWidget>("fromPortWidget")->setFocus(Qt::TabFocusReason);
  typeAtPace(QStringLiteral("Rotterdam"));
  tab();
  typeAtPace(QStringLiteral("Singapore"));
  tab();
  typeAtPace(QStringLiteral("Hamburg"));
  tab();
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_EQ(fieldText("fromPortWidget"), QStringLiteral("Rotterdam (NLRTM)"));
  EXPECT_EQ(fieldText("toPortWidget"), QStringLiteral("Singapore (SGSIN)"));
  EXPECT_EQ(fieldText("viaPortWidget"), QStringLiteral("Hamburg (DEHAM)"));
  // Past the via port the keyboard goes on to the next field, the speed,
  // with its value selected: what is typed next replaces it.
  activateMainWindow();
  auto* speed = find<QLineEdit>("speedLineEdit");
  EXPECT_TRUE(waitUntil([&]() { return QApplication::focusWidget() == speed; })) << focusName();
  EXPECT_EQ(speed->selectedText(), speed->text());

  // Shift+Tab: To picked, the keyboard back on From, whose search the next
  // letters start.
  find<QWidget>("toPortWidget")->setFocus(Qt::TabFocusReason);
  typeAtPace(QStringLiteral("Rotterdam"));
  tab(Qt::ShiftModifier);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  activateMainWindow();
  EXPECT_EQ(fieldText("toPortWidget"), QStringLiteral("Rotterdam (NLRTM)"));
  EXPECT_TRUE(waitUntil([this]() { return QApplication::focusWidget() == find<QWidget>("fromPortWidget"); }))
      << focusName();
  typeAtPace(QStringLiteral("Ham"));
  PortSearchSheet* sheet = topDialog<PortSearchSheet>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->searchEdit()->text(), QStringLiteral("Ham"));
  QTest::keyClick(sheet->searchEdit(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  EXPECT_EQ(fieldText("fromPortWidget"), QStringLiteral("Rotterdam (NLRTM)")) << "Escape changes nothing";
  activateMainWindow();

  // Letters, Tab and the next letters in one go, before the picker has
  // opened: the first match is picked and the rest searches To.
  find<QWidget>("fromPortWidget")->setFocus(Qt::TabFocusReason);
  for (const char c : std::string("Sing\tHam")) {
    const bool isTab = c == '\t';
    const QString text = isTab ? QStringLiteral("\t") : QString(QLatin1Char(c));
    const int key = isTab ? int(Qt::Key_Tab) : int(QChar(QLatin1Char(c)).toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
  }
  EXPECT_EQ(fieldText("fromPortWidget"), QStringLiteral("Singapore (SGSIN)"));
  ASSERT_TRUE(waitUntil([this]() { return topDialog<PortSearchSheet>(nav()) != nullptr; }));
  sheet = topDialog<PortSearchSheet>(nav());
  EXPECT_EQ(sheet->searchEdit()->text(), QStringLiteral("Ham"));
  QTest::keyClick(sheet->searchEdit(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_EQ(fieldText("toPortWidget"), QStringLiteral("Hamburg (DEHAM)"));
}

// Tab goes from the title bar's back button straight to the From port and on
// through the route and the voyage parameters in reading order; the page's
// scroll area is no stop of its own while it holds them.
TEST_F(SeaDistanceScreenTest, TabReachesTheFromPortFirstAndGoesOnInReadingOrder) {
  openScreen();
  activeWindowOf(shell.get());
  processEvents();
  QStringList walk;
  for (QWidget* w : tabRoundFrom(find<QWidget>("backButton"))) walk << w->objectName();
  const QStringList expected{QStringLiteral("backButton"),          QStringLiteral("fromPortWidget"),
                             QStringLiteral("toPortWidget"),        QStringLiteral("addViaButton"),
                             QStringLiteral("speedLineEdit"),       QStringLiteral("marginLineEdit"),
                             QStringLiteral("consumptionLineEdit"), QStringLiteral("departureWidget")};
  EXPECT_EQ(walk, expected);
}

// Keys the window system reports on the page under an open port picker,
// before it has given the picker the keyboard, go into the picker's search
// (shell/type_ahead.h); a question keeps no such keys.
TEST_F(SeaDistanceScreenTest, KeysReportedOnThePageUnderTheOpeningPickerGoIntoItsSearch) {
  openScreen();
  activeWindowOf(shell.get());
  PortSearchSheet* sheet = openSheet("fromPortWidget");
  ASSERT_TRUE(sheet);
  QWindow* page = shell->windowHandle();
  EXPECT_EQ(typeAheadWindowFor(page), sheet);
  EXPECT_EQ(typeAheadWindowFor(nullptr), sheet) << "a window the program does not know";
  EXPECT_EQ(typeAheadWindowFor(sheet->windowHandle()), nullptr) << "the picker's own keys reach it";
  for (const QChar c : QStringLiteral("Sing")) deliverTypeAhead(sheet, c.toUpper().unicode(), {}, QString(c));
  EXPECT_EQ(sheet->searchEdit()->text(), QStringLiteral("Sing"));
  deliverTypeAhead(sheet, Qt::Key_Return, {}, QString());
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_EQ(fieldText("fromPortWidget"), QStringLiteral("Singapore (SGSIN)"));
  EXPECT_EQ(typeAheadWindowFor(page), nullptr) << "nothing open keeps keys";

  QCoro::Task<bool> asking =
      confirm(find<QWidget>("seaDistanceScreen"),
              {QStringLiteral("Question"), QStringLiteral("Text"), QStringLiteral("Yes"), QStringLiteral("No")});
  processEvents();
  ASSERT_TRUE(topDialog(nav()));
  EXPECT_EQ(typeAheadWindowFor(page), nullptr) << "a question takes no keys typed ahead";
  nav().pop();
  EXPECT_FALSE(awaitTask(std::move(asking)));
}

TEST_F(SeaDistanceScreenTest, AlternativeChipsSwitchBadgeAndMapAndTheViaPortClears) {
  SeaDistanceScreen* screen = openScreen();
  EXPECT_EQ(resultText("messageLabel"), "Choose a From and a To port to estimate the sea distance.");
  EXPECT_TRUE(find<QWidget>("mapCardFrame")->isHidden());
  pick("fromPortWidget", "rott");
  pick("toPortWidget", "sing");
  EXPECT_EQ(resultText("routeLabelLabel"), "via Suez");
  ASSERT_TRUE(screen->map());
  EXPECT_FALSE(find<QWidget>("mapCardFrame")->isHidden());
  const std::string suezSignature = screen->map()->route().signature;
  auto* second = find<ChoiceChip>("alternative1ChoiceChip");
  ASSERT_TRUE(second);
  EXPECT_TRUE(find<ChoiceChip>("alternative0ChoiceChip")->isChecked());
  QTest::mouseClick(second, Qt::LeftButton);
  processEvents();
  EXPECT_EQ(resultText("routeLabelLabel"), "via Cape of Good Hope");
  EXPECT_TRUE(find<ChoiceChip>("alternative1ChoiceChip")->isChecked());
  EXPECT_NE(screen->map()->route().signature, suezSignature);

  // Swap goes back to the first option.
  QTest::mouseClick(find<QPushButton>("swapButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(fieldText("fromPortWidget"), "Singapore (SGSIN)");
  EXPECT_EQ(resultText("routeLabelLabel"), "via Suez");

  EXPECT_TRUE(find<QWidget>("viaFieldWidget")->isHidden());
  QTest::mouseClick(find<QPushButton>("addViaButton"), Qt::LeftButton);
  processEvents();
  PortSearchSheet* sheet = topDialog<PortSearchSheet>(nav());
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->searchEdit(), "port 7");
  QTest::mouseClick(sheet->rows()[0], Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
  processEvents();
  EXPECT_FALSE(find<QWidget>("viaFieldWidget")->isHidden());
  EXPECT_TRUE(find<QWidget>("addViaButton")->isHidden());
  EXPECT_EQ(resultText("routeLabelLabel"), "via Port 7");
  EXPECT_FALSE(find<ChoiceChip>("alternative0ChoiceChip"));
  QTest::mouseClick(find<QToolButton>("viaPortClearToolButton"), Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(screen->controller()->via());
  EXPECT_EQ(resultText("routeLabelLabel"), "via Suez");
}

TEST_F(SeaDistanceScreenTest, DeparturePickersDateThenTimeWithMidnightWhenTheTimeIsDismissed) {
  SeaDistanceScreen* screen = openScreen();
  EXPECT_EQ(fieldText("departureWidget"), "Set departure date & time");
  QTest::mouseClick(find<QWidget>("departureWidget"), Qt::LeftButton);
  processEvents();
  const int year = QDate::currentDate().year();
  EXPECT_EQ(datePickerRange(), std::make_pair(QDate(year - 1, 1, 1), QDate(year + 5, 1, 1)));
  EXPECT_EQ(datePickerDay(), QDate::currentDate());
  ASSERT_TRUE(answerDatePicker(QDate(year, 3, 5)));
  processEvents();
  ASSERT_TRUE(dismissPicker());
  processEvents();
  EXPECT_EQ(screen->controller()->departure(), QDateTime(QDate(year, 3, 5), QTime(0, 0)));
  EXPECT_EQ(fieldText("departureWidget"),
            SeaDistanceController::fmtDateTime(QDateTime(QDate(year, 3, 5), QTime(0, 0))));

  // The date picker opens at the departure; dismissing it changes nothing.
  QTest::mouseClick(find<QWidget>("departureWidget"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(datePickerDay(), QDate(year, 3, 5));
  ASSERT_TRUE(dismissPicker());
  processEvents();
  EXPECT_EQ(screen->controller()->departure(), QDateTime(QDate(year, 3, 5), QTime(0, 0)));

  QTest::mouseClick(find<QWidget>("departureWidget"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(answerDatePicker(QDate(year, 4, 1)));
  processEvents();
  ASSERT_TRUE(answerTimePicker(QTime(18, 30)));
  processEvents();
  EXPECT_EQ(screen->controller()->departure(), QDateTime(QDate(year, 4, 1), QTime(18, 30)));
  QTest::mouseClick(find<QToolButton>("departureClearToolButton"), Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(screen->controller()->departure());
}

TEST_F(SeaDistanceScreenTest, WideWindowsWidenTheColumnAndFixTheMapHeight) {
  SeaDistanceScreen* screen = openScreen();
  pick("fromPortWidget", "rott");
  pick("toPortWidget", "sing");
  processEvents();
  EXPECT_TRUE(screen->isWide());
  auto* column = find<QWidget>("seaDistanceColumnWidget");
  EXPECT_EQ(column->maximumWidth(), SeaDistanceScreen::kWideColumn);
  EXPECT_EQ(screen->map()->height(), SeaDistanceScreen::kWideMapHeight);
  EXPECT_LE(find<QWidget>("routeCardFrame")->width(), 640);

  shell->resize(600, 800);
  processEvents();
  EXPECT_FALSE(screen->isWide());
  EXPECT_EQ(column->maximumWidth(), 640);
  EXPECT_NE(screen->map()->height(), SeaDistanceScreen::kWideMapHeight);

  // Typing a speed recomputes; the field keeps its focus.
  auto* speed = find<QLineEdit>("speedLineEdit");
  QApplication::setActiveWindow(shell.get());
  speed->setFocus();
  speed->selectAll();
  QTest::keyClicks(speed, "0");
  processEvents();
  EXPECT_TRUE(speed->hasFocus());
  EXPECT_EQ(resultText("speedPromptLabel"), SeaDistanceController::speedPrompt());
}

// The wide layout with the shipped data, saved when TIDEWICK_SCREENSHOT_DIR
// names a folder.
TEST_F(SeaDistanceScreenTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TIDEWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TIDEWICK_SCREENSHOT_DIR is not set";
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    SeaDistanceScreen* screen = openScreen(SeaDistanceController::shippedSources());
    ASSERT_TRUE(screen);
    shell->resize(size);
    processEvents();
    shell->grab().save(dir + "/sea_distance_empty" + suffix);
    // The picker with its first match highlighted: the window and the sheet
    // over it, as the screen shows them.
    PortSearchSheet* sheet = openSheet("fromPortWidget");
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->searchEdit(), "Rotter");
    processEvents(200);
    QPixmap shot = shell->grab();
    {
      QPainter painter(&shot);
      painter.drawPixmap(sheet->geometry().topLeft() - shell->geometry().topLeft(), sheet->grab());
    }
    shot.save(dir + "/sea_distance_picker" + suffix);
    QTest::keyClick(sheet->searchEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this]() { return !topDialog<PortSearchSheet>(nav()); }));
    processEvents(200);
    ASSERT_EQ(fieldText("fromPortWidget"), QStringLiteral("Rotterdam (NLRTM)"));
    pick("fromPortWidget", "NLRTM");
    pick("toPortWidget", "SGSIN");
    QTest::keyClicks(find<QLineEdit>("consumptionLineEdit"), "28");
    screen->controller()->setDeparture(QDateTime(QDate(2026, 12, 20), QTime(14, 0)));
    processEvents(200);
    shell->grab().save(dir + "/sea_distance_suez" + suffix);
    auto* scroll = find<QScrollArea>("seaDistanceScrollArea");
    scroll->ensureWidgetVisible(find<QWidget>("resultsCardFrame"));
    processEvents(200);
    shell->grab().save(dir + "/sea_distance_results" + suffix);
    scroll->ensureWidgetVisible(find<QWidget>("mapCardFrame"));
    processEvents(200);
    shell->grab().save(dir + "/sea_distance_map" + suffix);
    QTest::mouseClick(find<ChoiceChip>("alternative1ChoiceChip"), Qt::LeftButton);
    processEvents(200);
    shell->grab().save(dir + "/sea_distance_alternative" + suffix);
  }
}
