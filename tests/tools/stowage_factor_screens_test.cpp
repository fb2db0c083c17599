// The stowage factor pages driven offscreen: the two-handled range slider,
// the list's chips, sort menu, search and cards, the detail page's unit chips
// and related cargoes, and the converter's field and unit selector.

#include "input_support.h"
#include "modules/tools/stowage_factors/screens/stowage_converter_screen.h"
#include "modules/tools/stowage_factors/screens/stowage_detail_screen.h"
#include "modules/tools/stowage_factors/screens/stowage_list_screen.h"
#include "modules/tools/widgets/choice_chip.h"
#include "modules/tools/widgets/range_slider.h"
#include "screen_fixture.h"
#include "test_env.h"

#include <qcoro/qcorosignal.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::stowage_factors;
using namespace tw::test;

namespace {

// ---------------------------------------------------------------------------
// Range slider

class RangeSliderTest : public TidewickTest {
 protected:
  // The base class comes first. Each test then starts with a visible slider of fixed width and its
  // handles at the two ends of ten steps.
  void SetUp() override {
    TidewickTest::SetUp();
    slider.resize(260, 40);
    slider.setSteps(10);
    slider.setValues(0, 10);
    slider.show();
    processEvents();
  }

  // The move event is made by hand so that it reports the left button as held but not as newly
  // pressed, which is how Qt describes a move during a drag. sendEvent delivers it directly, so
  // the slider has handled it before the release follows.
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, slider.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, to);
  }

  RangeSlider slider;
};

}  // namespace

TEST_F(RangeSliderTest, DraggingMovesTheNearerHandleWhichStopsAtTheOther) {
  QSignalSpy spy(&slider, &RangeSlider::valuesChanged);
  const QPoint start = slider.handleCentre(RangeSlider::Handle::start);
  const QPoint end = slider.handleCentre(RangeSlider::Handle::end);
  // The integer division drops part of a pixel per step, which adds up to less than three pixels
  // over the three steps dragged below.
  const int stepWidth = (end.x() - start.x()) / 10;

  drag(start, start + QPoint(3 * stepWidth, 0));
  EXPECT_EQ(slider.startValue(), 3);
  EXPECT_EQ(slider.endValue(), 10);
  ASSERT_FALSE(spy.isEmpty());
  // One drag may send several signals, so only the last one is compared with the final values.
  EXPECT_EQ(spy.last(), (QList<QVariant>{3, 10}));

  // Dragged far past the end handle, the start handle stops on it.
  drag(slider.handleCentre(RangeSlider::Handle::start), end + QPoint(40, 0));
  EXPECT_EQ(slider.startValue(), 10);
  EXPECT_EQ(slider.endValue(), 10);

  // On one spot, a drag to the left takes the start handle.
  drag(end - QPoint(1, 0), start);
  // Had the press taken the end handle, nothing could have moved, because that handle cannot go
  // below the start handle at 10.
  EXPECT_EQ(slider.startValue(), 0);
  EXPECT_EQ(slider.endValue(), 10);
}

TEST_F(RangeSliderTest, ArrowKeysMoveTheFocusedHandleAndTabPassesToTheOther) {
  QSignalSpy spy(&slider, &RangeSlider::valuesChanged);
  slider.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(slider.activeHandle(), RangeSlider::Handle::start);
  QTest::keyClick(&slider, Qt::Key_Left);  // already at the lower end
  // A key that leaves the value as it was sends no signal.
  EXPECT_TRUE(spy.isEmpty());
  QTest::keyClick(&slider, Qt::Key_Right);
  QTest::keyClick(&slider, Qt::Key_Up);
  EXPECT_EQ(slider.startValue(), 2);

  QTest::keyClick(&slider, Qt::Key_Tab);
  EXPECT_EQ(slider.activeHandle(), RangeSlider::Handle::end);
  // Tab is used up inside the slider here: the active handle changes while the keyboard focus
  // stays on the widget.
  EXPECT_TRUE(slider.hasFocus());
  QTest::keyClick(&slider, Qt::Key_Home);  // stops at the start handle
  EXPECT_EQ(slider.endValue(), 2);
  QTest::keyClick(&slider, Qt::Key_Down);
  EXPECT_EQ(slider.endValue(), 2);
  QTest::keyClick(&slider, Qt::Key_End);
  EXPECT_EQ(slider.endValue(), 10);
  QTest::keyClick(&slider, Qt::Key_Backtab);
  EXPECT_EQ(slider.activeHandle(), RangeSlider::Handle::start);
  QTest::keyClick(&slider, Qt::Key_End);
  // End takes the start handle only as far as the other handle, which happens to stand at the last
  // step.
  EXPECT_EQ(slider.startValue(), 10);
  // The five changes are Right, Up, Home and End on the end handle, and End on the start handle.
  // Left at 0 and Down at 2 changed nothing and are not counted.
  EXPECT_EQ(spy.size(), 5);
}

namespace {

// ---------------------------------------------------------------------------
// Pages

StowageCargo listedCargo(const char* slug, const char* name, double typical, const char* group, const char* form,
                         QStringList related = {}) {
  StowageCargo::Fields f;
  f.slug = QString::fromUtf8(slug);
  f.name = QString::fromUtf8(name);
  f.categories = {QStringLiteral("grains")};
  f.form = QString::fromUtf8(form);
  // Minimum, maximum, typical: Wheat at 1.3 is therefore shown with the range 1.20-1.40.
  f.sf = {typical - 0.1, typical + 0.1, typical};
  f.imsbcGroup = QString::fromUtf8(group);
  f.summary = QStringLiteral("A summary.");
  f.sections = {{QStringLiteral("description"), QStringLiteral("One.\n\nTwo.")}};
  f.keyHazards = {QStringLiteral("Dust")};
  f.relatedCargoes = std::move(related);
  return StowageCargo(std::move(f));
}

// The tests count on these numbers. Sorted by name, the cards are Barley 0, Bauxite 1, Cotton 2
// and Wheat 3, and the typicals run from 0.6 to 2.4. Wheat refers to one cargo that exists and one
// that does not, and Barley refers to itself.
StowageDataset catalogue() {
  return StowageDataset(
      {listedCargo("wheat", "Wheat", 1.3, "n/a", "bulk", {QStringLiteral("barley"), QStringLiteral("x")}),
       listedCargo("barley", "Barley", 1.5, "A", "bulk", {QStringLiteral("barley")}),
       listedCargo("bauxite", "Bauxite", 0.6, "A and C", "bagged"),
       listedCargo("cotton", "Cotton", 2.4, "B", "baled")});
}

// The catalogue, handed over once gate fires (at once without a gate).
QCoro::Task<StowageDataset> catalogueAfter(std::shared_ptr<QTimer> gate, StowageDataset data) {
  // Both parameters are taken by value and so are kept in the coroutine's frame, where the timer
  // and the data stay alive while it waits. The timer must not fire before this point, since a
  // timeout that nobody awaits yet is lost.
  if (gate) {
    auto fired = qCoro(gate.get(), &QTimer::timeout);
    co_await std::move(fired);
  }
  co_return data;
}

class StowageScreensTest : public TidewickTest, protected ScreenFixture {
 protected:
  // The route and the loader each hold their own copy of the data, so the page does not depend on
  // the argument after this returns. Events are processed once more so that the loaded cards are
  // in place for the caller.
  StowageListScreen* openList(StowageDataset data = catalogue()) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/stowage-factors"), [data](const RouteContext&) {
      return new StowageListScreen([data]() -> QCoro::Task<StowageDataset> { co_return data; });
    });
    useRoutes(std::move(table));
    auto* screen = open<StowageListScreen>(QStringLiteral("/stowage-factors"));
    processEvents();
    return screen;
  }

  // Detail pages reuse the same object names, so tests search from this widget to be sure which
  // page they read.
  QWidget* top() const { return nav().currentRoute()->widget(); }

  QStringList cardNames() const {
    QStringList names;
    // Stops at the first number without a card, so the names come in list order as long as the
    // numbering has no gaps. No cards at all gives an empty list.
    for (int i = 0;; ++i) {
      auto* card = find<QWidget>(QStringLiteral("cargoCard%1Widget").arg(i).toLatin1().constData());
      if (!card) return names;
      names.append(findIn<QLabel>(card, "cargoNameLabel")->text());
    }
  }

  void click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    // This leaves only the helper, not the test that called it: a missing button is reported and
    // the test goes on.
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
  }
};

}  // namespace

TEST_F(StowageScreensTest, ChipsSelectAndClearTheirRowAndSortComesFromTheMenu) {
  auto* screen = openList();
  ASSERT_TRUE(screen);
  EXPECT_EQ(cardNames(), (QStringList{"Barley", "Bauxite", "Cotton", "Wheat"}));
  EXPECT_EQ(find<QLabel>("countLabel")->text(), "Showing 4 of 4 cargoes");
  EXPECT_EQ(find<QLabel>("rangeLabel")->text(), "SF 0.6-2.4 m3/t");
  // Chip 0 of every row is "All", checked for as long as nothing else in the row is chosen.
  EXPECT_TRUE(find<ChoiceChip>("group0ChoiceChip")->isChecked());
  // Forms in use only: All, Bulk, Bagged, Baled.
  EXPECT_TRUE(find<ChoiceChip>("form3ChoiceChip"));
  EXPECT_FALSE(find<ChoiceChip>("form4ChoiceChip"));
  // Ten categories follow "All", so the last of them has number 10.
  EXPECT_EQ(find<ChoiceChip>("category10ChoiceChip")->text(), "Other");

  // Bauxite is in "A and C" and so belongs to group A as well.
  click("group1ChoiceChip");  // Group A
  EXPECT_EQ(cardNames(), (QStringList{"Barley", "Bauxite"}));
  EXPECT_TRUE(find<ChoiceChip>("group1ChoiceChip")->isChecked());
  EXPECT_FALSE(find<ChoiceChip>("group0ChoiceChip")->isChecked());
  click("group1ChoiceChip");  // again: the row is cleared
  EXPECT_EQ(cardNames().size(), 4);
  EXPECT_TRUE(find<ChoiceChip>("group0ChoiceChip")->isChecked());
  click("group4ChoiceChip");  // Not classified
  EXPECT_EQ(cardNames(), (QStringList{"Wheat"}));
  // Wheat, the only unclassified cargo, is carried in bulk, so the two rows together match nothing
  // and the stack turns to its message page.
  click("form2ChoiceChip");  // Bagged: nothing left
  EXPECT_EQ(find<QStackedWidget>("resultsStackedWidget")->currentIndex(), 1);
  EXPECT_EQ(find<QLabel>("noMatchLabel")->text(), "No cargoes match your filters.");
  // Clearing the group leaves the form chosen, and Bauxite is the only bagged cargo.
  click("group0ChoiceChip");
  EXPECT_EQ(cardNames(), (QStringList{"Bauxite"}));
  // Clears the last filter, so that the sort check below sees all four cards.
  click("form0ChoiceChip");

  auto* menu = find<QMenu>("sortMenu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(find<QToolButton>("sortToolButton")->toolTip(), "Sort");
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[1]->text(), "SF (low-high)");
  EXPECT_TRUE(actions[0]->isChecked());
  // The third entry sorts from high to low: 2.4, 1.5, 1.3, 0.6.
  actions[2]->trigger();
  processEvents();
  EXPECT_TRUE(actions[2]->isChecked());
  EXPECT_FALSE(actions[0]->isChecked());
  EXPECT_EQ(cardNames(), (QStringList{"Cotton", "Barley", "Wheat", "Bauxite"}));
}

TEST_F(StowageScreensTest, TheSearchTakesTheFirstWordTypedAsTheListOpens) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the catalogue arrives after the typing" : "the catalogue at hand");
    // Without a gate the loader returns at once. With one, the catalogue stays away until the
    // timer is started after the typing, so the order of events does not depend on timing.
    auto gate = late ? std::make_shared<QTimer>() : nullptr;
    if (gate) gate->setSingleShot(true);
    RouteTable table = pagesTable({QStringLiteral("/")});
    const StowageDataset data = catalogue();
    table.add(QStringLiteral("/stowage-factors"), [data, gate](const RouteContext&) {
      return new StowageListScreen([data, gate]() { return catalogueAfter(gate, data); });
    });
    useRoutes(std::move(table));
    activeWindowOf(shell.get());
    ASSERT_TRUE(open<StowageListScreen>(QStringLiteral("/stowage-factors")));
    // Keys go to the window and not to a field. "barr" less one letter is "bar", so Backspace has
    // to be kept along with the letters, or the text would end up as "barr" and match nothing.
    typeOnWindow(shell.get(), QStringLiteral("barr"));
    pressOnWindow(shell.get(), Qt::Key_Backspace);
    if (gate) {
      // The search field does not exist yet, so the keys typed so far have to be held until the
      // page builds it.
      EXPECT_FALSE(find<QLineEdit>("searchLineEdit")) << "still loading";
      gate->start(0);
      ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("searchLineEdit") != nullptr; }));
      processEvents();
    }
    auto* search = find<QLineEdit>("searchLineEdit");
    EXPECT_EQ(search->text(), QStringLiteral("bar"));
    activeWindowOf(shell.get());
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(cardNames(), QStringList{QStringLiteral("Barley")});
    // The next letter must be added at the end. If the text handed over were left selected, this
    // key would replace it and leave just "l".
    typeOnWindow(shell.get(), QStringLiteral("l"));
    EXPECT_EQ(search->text(), QStringLiteral("barl"));
  }
}

TEST_F(StowageScreensTest, SearchClearButtonAndSliderFilterTheCards) {
  openList();
  auto* search = find<QLineEdit>("searchLineEdit");
  auto* clear = find<QAction>("clearAction");
  ASSERT_TRUE(search && clear);
  EXPECT_EQ(search->placeholderText(), "Search cargo, alias or BCSN");
  EXPECT_FALSE(clear->isVisible());
  // The leading blank is typed on purpose: the field keeps it, while the search ignores it and
  // finds both names with "ba".
  QTest::keyClicks(search, " ba");
  processEvents();
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(clear->toolTip(), "Clear");
  EXPECT_EQ(cardNames(), (QStringList{"Barley", "Bauxite"}));
  // Clearing has to reach the filter as well as the field, so all four cards return.
  clear->trigger();
  processEvents();
  EXPECT_EQ(search->text(), QString());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(cardNames().size(), 4);

  auto* slider = find<RangeSlider>("sfRangeSlider");
  ASSERT_TRUE(slider);
  // From 0.6 to 2.4 in steps of 0.1.
  EXPECT_EQ(slider->steps(), 18);
  slider->setFocus(Qt::TabFocusReason);
  // Seven steps up from 0.6 is 1.3, exactly the typical of Wheat, which stays because the limit is
  // inclusive; only Bauxite drops out.
  for (int i = 0; i < 7; ++i) QTest::keyClick(slider, Qt::Key_Right);
  processEvents();
  EXPECT_EQ(find<QLabel>("rangeLabel")->text(), "SF 1.3-2.4 m3/t");
  EXPECT_EQ(cardNames(), (QStringList{"Barley", "Cotton", "Wheat"}));
}

TEST_F(StowageScreensTest, OneCargoLeavesTheRangeRowOut) {
  openList(StowageDataset({listedCargo("wheat", "Wheat", 1.3, "n/a", "bulk")}));
  // isHidden asks whether the row itself was hidden, whatever the state of the widgets around it.
  EXPECT_TRUE(find<QWidget>("rangeRowWidget")->isHidden());
  EXPECT_EQ(find<QLabel>("countLabel")->text(), "Showing 1 of 1 cargoes");
}

TEST_F(StowageScreensTest, CardsOpenTheDetailWhoseUnitChipsAndRelatedCargoesWork) {
  openList();
  auto* card = find<QWidget>("cargoCard3Widget");  // Wheat
  ASSERT_TRUE(card);
  EXPECT_EQ(findIn<QLabel>(card, "cargoSubtitleLabel")->text(), "SF 1.30 m3/t  (1.20-1.40)  -  Bulk");
  EXPECT_FALSE(findIn<QLabel>(card, "cargoGroupLabel"));  // "n/a" has no chip
  EXPECT_EQ(findIn<QLabel>(find<QWidget>("cargoCard0Widget"), "cargoGroupLabel")->text(), "A");
  QTest::mouseClick(card, Qt::LeftButton);
  processEvents();
  auto* detail = qobject_cast<StowageDetailScreen*>(top());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->findChild<QLabel*>("badgeLabel")->text(), "Measurement cargo");

  // Looks the label up afresh on each call, so it works whether the page changes the text in place
  // or builds the row again.
  const auto convertedRow = [detail]() {
    return findIn<QLabel>(detail->findChild<QWidget*>("dataRow1Widget"), "dataValueLabel")->text();
  };
  // Wheat's 1.2, 1.4 and 1.3 times 35.3147, rounded to one decimal.
  EXPECT_EQ(convertedRow(), "42.4-49.4 ft3/t (typical 45.9)");
  QTest::mouseClick(detail->findChild<ChoiceChip*>("perLtChoiceChip"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(convertedRow(), "43.1-50.2 ft3/LT (typical 46.6)");
  EXPECT_TRUE(detail->findChild<ChoiceChip*>("perLtChoiceChip")->isChecked());
  // The selected chip again changes nothing.
  QTest::mouseClick(detail->findChild<ChoiceChip*>("perLtChoiceChip"), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(detail->findChild<ChoiceChip*>("perLtChoiceChip")->isChecked());
  EXPECT_EQ(detail->findChild<QLabel*>("closingNoteLabel")->text(), "ft3/LT figures are per long ton (1.01605 t).");

  // The unknown slug is dropped; Barley's page opens with the flag reset.
  EXPECT_FALSE(detail->findChild<ChoiceChip*>("related1ChoiceChip"));
  QTest::mouseClick(detail->findChild<ChoiceChip*>("related0ChoiceChip"), Qt::LeftButton);
  processEvents();
  auto* barley = qobject_cast<StowageDetailScreen*>(top());
  ASSERT_TRUE(barley && barley != detail);
  EXPECT_EQ(barley->controller()->cargo().slug(), "barley");
  // The choice of ton belongs to each page's controller, so the long ton chosen for Wheat does not
  // follow to Barley.
  EXPECT_FALSE(barley->controller()->perLongTon());
  EXPECT_EQ(barley->findChild<QLabel*>("badgeLabel")->text(), "Measurement cargo");
  // Barley names itself: a further page of the same cargo.
  QTest::mouseClick(barley->findChild<ChoiceChip*>("related0ChoiceChip"), Qt::LeftButton);
  processEvents();
  auto* again = qobject_cast<StowageDetailScreen*>(top());
  ASSERT_TRUE(again && again != barley);
  EXPECT_EQ(again->controller()->cargo().slug(), "barley");
}

TEST_F(StowageScreensTest, TheConverterReadsTheFieldInTheChosenUnit) {
  openList();
  click("converterToolButton");
  auto* converter = qobject_cast<StowageConverterScreen*>(top());
  ASSERT_TRUE(converter);
  // Index 0 is the prompt and index 1 the results, so the index tells whether the text was
  // accepted.
  auto* results = converter->findChild<QStackedWidget*>("resultsStackedWidget");
  EXPECT_EQ(results->currentIndex(), 0);
  auto* field = converter->findChild<QLineEdit*>("sfLineEdit");
  QTest::keyClicks(field, "4a0");  // kept as typed and refused, never read as 40
  processEvents();
  EXPECT_EQ(field->text(), "4a0");
  EXPECT_EQ(results->currentIndex(), 0);
  // Selecting the refused text makes the next keys replace it instead of adding to it.
  field->selectAll();
  QTest::keyClicks(field, "40");
  processEvents();
  EXPECT_EQ(field->text(), "40");
  EXPECT_EQ(results->currentIndex(), 1);
  // 40 m3/t x 35.3147 = 1412.6 ft3/t.
  EXPECT_EQ(converter->findChild<QLabel*>("result1ValueLabel")->text(), "1412.6");
  QTest::mouseClick(converter->findChild<QPushButton*>("ft3PerMtButton"), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(converter->findChild<QPushButton*>("ft3PerMtButton")->isChecked());
  EXPECT_FALSE(converter->findChild<QPushButton*>("m3PerMtButton")->isChecked());
  EXPECT_EQ(field->text(), "40");
  // The same 40, now read as ft3/t, is 40 / 35.3147 = 1.13 m3/t.
  EXPECT_EQ(converter->findChild<QLabel*>("result0ValueLabel")->text(), "1.13");
}

// Saves the list, a detail page with related cargoes and the converter at
// two window sizes when TIDEWICK_SCREENSHOT_DIR names a folder.
TEST_F(StowageScreensTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TIDEWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TIDEWICK_SCREENSHOT_DIR is not set";
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    RouteTable table = pagesTable({QStringLiteral("/")});
    // No loader is given, so the page fetches its catalogue by its own default, and the wait below
    // is needed before there is anything to save.
    table.add(QStringLiteral("/stowage-factors"), [](const RouteContext&) { return new StowageListScreen; });
    useRoutes(std::move(table));
    shell->resize(size);
    auto* list = open<StowageListScreen>(QStringLiteral("/stowage-factors"));
    ASSERT_TRUE(waitUntil([&] { return list->controller()->loadState() == StowageListController::LoadState::ready; }));
    processEvents();
    shell->grab().save(dir + "/stowage_list" + suffix);
    const std::optional<StowageCargo> wheat =
        list->controller()->dataset()->cargoBySlug(QStringLiteral("iron-ore-fines"));
    // A copy, so the detail page does not rely on the list's controller for its related cargoes.
    const StowageDataset data = *list->controller()->dataset();
    // Takes the iron-ore-fines entry when the catalogue has one and the first cargo otherwise,
    // which requires a catalogue that is not empty.
    const StowageCargo shown = wheat ? *wheat : data.cargoes().first();
    nav().push(QString(), [shown, data](const RouteContext&) { return new StowageDetailScreen(shown, data); });
    processEvents();
    shell->grab().save(dir + "/stowage_detail" + suffix);
    auto* scroll = top()->findChild<QScrollArea*>(QStringLiteral("stowageDetailScrollArea"));
    ASSERT_TRUE(scroll);
    // The scroll range is known only once the page has been laid out, hence the events processed
    // after the push. The second picture shows the end of the page, which the first may cut off.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    processEvents();
    shell->grab().save(dir + "/stowage_detail_end" + suffix);
    nav().push(QString(), [](const RouteContext&) { return new StowageConverterScreen; });
    processEvents();
    auto* field = top()->findChild<QLineEdit*>("sfLineEdit");
    QTest::keyClicks(field, "1.5");
    processEvents();
    shell->grab().save(dir + "/stowage_converter" + suffix);
  }
}
