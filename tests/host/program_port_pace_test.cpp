// The sea distance tool of the real program on a real X display, with a window
// manager (openbox) and without one: port names typed at a surveyor's pace,
// 20 ms a key, into the From, To and Via fields right after each takes the
// keyboard, through the X server (XTest). The first letter opens the port
// picker, a window of its own that has the keyboard only once the window
// system gives it; every letter reaches its search all the same, Enter picks
// the highlighted first match, and the field keeps the keyboard, so the next
// letters typed after a via port was picked land in the via field again.

#include "modules/tools/sea_distance/screens/sea_distance_controller.h"
#include "real_program_fixture.h"
#include "shared/ports/port.h"
#include "shared/ports/port_search.h"
#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// A surveyor's typing pace.
constexpr auto kPortKeyGap = 20ms;
// Rounds of the three names.
constexpr int kPortRounds = 10;

class PortPaceTest : public RealProgramTest {
 protected:
  QString focused() {
    const QString focus = program().focus();
    return focus.left(focus.indexOf(QLatin1Char(' ')));
  }

  // Tab until the control with that name has the keyboard: one Tab at a
  // time, once the X server has given the main window the keyboard and the
  // program has moved its focus for the Tab before.
  bool tabTo(const QString& name) {
    if (!x.waitForKeyboardOn(QStringLiteral("mainWindow"))) return false;
    QString focus = focused();
    for (int i = 0; i < 20; ++i) {
      if (focus == name) return true;
      const QString before = focus;
      x.key("Tab");
      if (!waitUntil([&] { return (focus = focused()) != before; }, 5s)) return false;
    }
    return false;
  }

  QString shownText(const QString& name) { return program().text(name).value_or(QStringLiteral("<none>")); }

  // The sea distance tool, from the hub's Tools card, with its ports loaded.
  void openSeaDistance() {
    ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
    const QPoint tools = centreOf(QStringLiteral("toolsCard"));
    ASSERT_FALSE(tools.isNull());
    x.click(tools);
    const QPoint seaDistance = centreOf(QStringLiteral("seaDistanceCard"));
    ASSERT_FALSE(seaDistance.isNull());
    x.click(seaDistance);
    ASSERT_TRUE(waitUntil(
        [&] {
          return shownText(QStringLiteral("messageLabel")) ==
                 QStringLiteral("Choose a From and a To port to estimate the sea distance.");
        },
        20s))
        << shownText(QStringLiteral("messageLabel")).toStdString();
  }

  // Types name into whatever has the keyboard, at pace: the picker opens and
  // its search holds the whole name; Enter picks the first match and the
  // field shows it, with the keyboard on it again.
  void typeAndPick(const QString& field, const QString& name, const QString& shown) {
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    x.type(name, kPortKeyGap);
    EXPECT_TRUE(waitUntil([&] { return shownText(QStringLiteral("portSearchLineEdit")) == name; }, 5s))
        << "searched: " << shownText(QStringLiteral("portSearchLineEdit")).toStdString();
    x.key("Return");
    EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("portSearchSheet")); }, 5s)) << "the picker closed";
    EXPECT_TRUE(waitUntil([&] { return shownText(field) == shown; }, 5s)) << shownText(field).toStdString();
    EXPECT_TRUE(waitUntil([&] { return focused() == field; }, 5s)) << program().focus().toStdString();
  }
};

TEST_P(PortPaceTest, NamesTypedAtPaceAreSearchedWholeAndEnterPicksThem) {
  openSeaDistance();
  ASSERT_TRUE(tabTo(QStringLiteral("fromPortWidget")));
  // The first via port: "Add via port (optional)" opens the picker, and the
  // name is typed the moment it opens.
  ASSERT_TRUE(tabTo(QStringLiteral("addViaButton")));
  x.key("Return");
  typeAndPick(QStringLiteral("viaPortWidget"), QStringLiteral("Hamburg"), QStringLiteral("Hamburg (DEHAM)"));
  ASSERT_FALSE(HasFailure());

  const struct {
    const char* field;
    const char* name;
    const char* shown;
  } ports[] = {{"fromPortWidget", "Rotterdam", "Rotterdam (NLRTM)"},
               {"toPortWidget", "Singapore", "Singapore (SGSIN)"},
               {"viaPortWidget", "Hamburg", "Hamburg (DEHAM)"}};
  for (int round = 1; round <= kPortRounds; ++round) {
    for (const auto& port : ports) {
      SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(QLatin1String(port.name)).toStdString());
      const QString field = QLatin1String(port.field);
      ASSERT_TRUE(tabTo(field));
      typeAndPick(field, QLatin1String(port.name), QLatin1String(port.shown));
      ASSERT_FALSE(HasFailure());
    }
    // Straight after the via pick the keyboard is on the via field: the
    // next letters open its picker again.
    SCOPED_TRACE(QStringLiteral("round %1, after the via pick").arg(round).toStdString());
    typeAndPick(QStringLiteral("viaPortWidget"), QStringLiteral("Hamburg"), QStringLiteral("Hamburg (DEHAM)"));
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_EQ(shownText(QStringLiteral("routeLabelLabel")), QStringLiteral("via Hamburg"));
}

// "Rotterdam", Tab, "New York", Tab, "Hamburg", Tab typed straight on at
// pace from the From port: each Tab picks the first match and moves the
// keyboard to the next port field before the window system has moved it, and
// the letters after it search that field whole. The ports are the catalogue's
// first matches for exactly those words, as the picker lists them.
TEST_P(PortPaceTest, TabPicksEachPortAndTheNextNameSearchesTheNextField) {
  QFile file(QStringLiteral(":/assets/tools/sea_distance/ports.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<Port> catalogue = parsePortList(file.readAll());
  std::stable_sort(catalogue.begin(), catalogue.end(), [](const Port& a, const Port& b) { return a.name < b.name; });
  const auto firstMatch = [&](const QString& name) {
    const QList<Port> found = searchPorts(name, catalogue, 1);
    return found.isEmpty() ? QStringLiteral("<none>") : SeaDistanceController::portText(found.front());
  };

  openSeaDistance();
  ASSERT_TRUE(tabTo(QStringLiteral("fromPortWidget")));
  x.type(QStringLiteral("Rotterdam\tNew York\tHamburg\t"), kPortKeyGap);
  const struct {
    const char* field;
    const char* name;
  } fields[] = {{"fromPortWidget", "Rotterdam"}, {"toPortWidget", "New York"}, {"viaPortWidget", "Hamburg"}};
  for (const auto& f : fields) {
    const QString expected = firstMatch(QLatin1String(f.name));
    EXPECT_TRUE(waitUntil([&] { return shownText(QLatin1String(f.field)) == expected; }, 10s))
        << f.field << ": " << shownText(QLatin1String(f.field)).toStdString() << ", expected "
        << expected.toStdString();
  }
  EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("portSearchSheet")); }, 5s)) << "no picker left open";
  EXPECT_NE(focused(), QStringLiteral("viaPortWidget")) << "the last Tab moved the keyboard on";
}

// The whole voyage typed straight through with Tab at pace, from the From
// port: the ports, the via port left empty, typed on "Add via port
// (optional)", or digits typed there (they go on to the speed), then the
// speed, the weather margin and the consumption. Every figure is held as
// typed: each number field Tab reaches has its value selected, so what is
// typed replaces it ("10" over a speed of "13" is 10, never 1310).
TEST_P(PortPaceTest, AVoyageTypedStraightThroughWithTabHoldsEveryFigureAsTyped) {
  openSeaDistance();
  const struct {
    const char* ports;  // typed from the From port, up to the speed
    const char* via;    // the via port shown; none: "Add via port (optional)"
    const char* speed;
    const char* margin;
    const char* consumption;
  } voyages[] = {{"Santos\tRotterdam\t\t", nullptr, "13.5", "10", "28"},
                 {"Santos\tRotterdam\tHamburg\t", "Hamburg (DEHAM)", "12.5", "7", "31"},
                 {"Santos\tRotterdam\t", nullptr, "11.5", "8", "24"}};
  for (const auto& voyage : voyages) {
    const QString typed = QLatin1String(voyage.ports) + QLatin1String(voyage.speed) + QLatin1Char('\t') +
                          QLatin1String(voyage.margin) + QLatin1Char('\t') + QLatin1String(voyage.consumption);
    SCOPED_TRACE(QString(typed).replace(QLatin1Char('\t'), QStringLiteral("⇥")).toStdString());
    // Back to the From port, with no via port.
    if (shows(QStringLiteral("viaPortClearToolButton"))) x.click(centreOf(QStringLiteral("viaPortClearToolButton")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("addViaButton")); }, 5s));
    ASSERT_TRUE(tabTo(QStringLiteral("fromPortWidget"))) << program().focus().toStdString();
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    x.type(typed, kPortKeyGap);
    EXPECT_TRUE(waitUntil(
        [&] { return shownText(QStringLiteral("consumptionLineEdit")) == QLatin1String(voyage.consumption); }, 10s))
        << "consumption: " << shownText(QStringLiteral("consumptionLineEdit")).toStdString();
    EXPECT_EQ(shownText(QStringLiteral("speedLineEdit")), QLatin1String(voyage.speed));
    EXPECT_EQ(shownText(QStringLiteral("marginLineEdit")), QLatin1String(voyage.margin));
    EXPECT_TRUE(shownText(QStringLiteral("fromPortWidget")).startsWith(QStringLiteral("Santos")))
        << shownText(QStringLiteral("fromPortWidget")).toStdString();
    EXPECT_TRUE(shownText(QStringLiteral("toPortWidget")).startsWith(QStringLiteral("Rotterdam")))
        << shownText(QStringLiteral("toPortWidget")).toStdString();
    if (voyage.via) {
      EXPECT_EQ(shownText(QStringLiteral("viaPortWidget")), QLatin1String(voyage.via));
    } else {
      EXPECT_TRUE(shows(QStringLiteral("addViaButton")))
          << "no via port: " << shownText(QStringLiteral("viaPortWidget")).toStdString();
    }
    EXPECT_FALSE(shows(QStringLiteral("portSearchSheet")))
        << "a search left open: \"" << shownText(QStringLiteral("portSearchLineEdit")).toStdString() << "\"";
    if (shows(QStringLiteral("portSearchSheet"))) x.key("Escape");
    ASSERT_FALSE(HasFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, PortPaceTest, ::testing::Bool(), windowManagerName);

}  // namespace
