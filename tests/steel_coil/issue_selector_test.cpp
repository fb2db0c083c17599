/*
 * The rules for picking damage issues are checked twice, first on the controller alone and then
 * through the screen with real clicks. The controller keeps an ordered list of issues, each with
 * an optional sub-option, and refuses to close while an issue that needs a sub-option has none;
 * the screen shows such an issue as a highlighted row. Screen tests start with openSelector, which
 * sets the shared result and screen, and then find widgets by names built from the issue ids. The
 * result is read only once it is done: Done hands back the list, possibly empty, while going back
 * hands back nothing.
 */
#include "input_support.h"
#include "modules/steel_coil/v2/screens/issue_selector_controller.h"
#include "modules/steel_coil/v2/screens/issue_selector_screen.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

// Clicks a check box or radio button on its text, where it takes clicks.
void clickText(QAbstractButton* button) {
  // QTest clicks the middle of a widget by default, which in a wide row can lie to the right of a
  // short text, where the button ignores clicks. A point 12 pixels from the left edge hits it
  // whatever the width.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, button->height() / 2));
}

// Leaving out the second argument means that no sub-option has been chosen, which is not the same
// as an empty text.
SelectedIssue issue(const char* id, std::optional<QString> sub = std::nullopt) {
  return SelectedIssue{QString::fromLatin1(id), std::move(sub)};
}

const QString kSeawater = QStringLiteral("CAUSE_SEAWATER");

TEST(IssueSelectorControllerTest, RustWithoutCauseBlocksUntilOneIsChosen) {
  IssueSelectorController controller({issue("RUST_LIGHT")});
  EXPECT_TRUE(controller.isTicked(QStringLiteral("RUST_LIGHT")));
  // Highlighting and blocking go together: the issue arrives ticked but without a cause, so it is
  // marked and the selector may not close until one is chosen.
  EXPECT_TRUE(controller.isHighlighted(QStringLiteral("RUST_LIGHT")));
  EXPECT_FALSE(controller.canClose());
  controller.chooseSubOption(QStringLiteral("RUST_LIGHT"), kSeawater);
  EXPECT_FALSE(controller.isHighlighted(QStringLiteral("RUST_LIGHT")));
  EXPECT_TRUE(controller.canClose());
  EXPECT_EQ(controller.toList(), QList<SelectedIssue>{issue("RUST_LIGHT", kSeawater)});
}

TEST(IssueSelectorControllerTest, RetickingMovesTheIssueToTheEndWithoutItsSubOption) {
  IssueSelectorController controller(
      {issue("MOIST_WET_WRAPPERS", QStringLiteral("EXTENT_FULL")), issue("EDGE_BENT"), issue("OD_DENTS")});
  // The list starts as wrappers, bent edge, dents. Unticking leaves the last two, and ticking
  // again appends the wrappers, so the order is that of ticking, not that of the catalogue.
  controller.setTicked(QStringLiteral("MOIST_WET_WRAPPERS"), false);
  EXPECT_EQ(controller.count(), 2);
  controller.setTicked(QStringLiteral("MOIST_WET_WRAPPERS"), true);
  EXPECT_EQ(controller.toList(),
            (QList<SelectedIssue>{issue("EDGE_BENT"), issue("OD_DENTS"), issue("MOIST_WET_WRAPPERS")}));
  // The extent chosen earlier was dropped with the untick, so the issue blocks again until it is
  // answered anew.
  EXPECT_TRUE(controller.isHighlighted(QStringLiteral("MOIST_WET_WRAPPERS")));
  EXPECT_FALSE(controller.canClose());
}

TEST(IssueSelectorControllerTest, ClearAllLeavesAnEmptyListThatCloses) {
  IssueSelectorController controller({issue("RUST_LIGHT"), issue("EDGE_BENT")});
  controller.clearAll();
  EXPECT_EQ(controller.count(), 0);
  // The rust issue had no cause and would have blocked; once it is gone, an empty selection may
  // close.
  EXPECT_TRUE(controller.canClose());
  EXPECT_TRUE(controller.toList().isEmpty());
  EXPECT_EQ(controller.titleText(), QStringLiteral("Select Issues (0)"));
  EXPECT_EQ(controller.doneText(), QStringLiteral("Done (0 selected)"));
}

TEST(IssueSelectorControllerTest, IssuesWithoutSubOptionsAndUnknownIdsNeverBlock) {
  // An id that the catalogue does not know has no sub-options to ask for. It is still counted and
  // handed back in its place, so opening and closing the selector does not lose it from a stored
  // list.
  IssueSelectorController controller({issue("EDGE_BENT"), issue("OLD_GONE"), issue("HEAT_BURN")});
  EXPECT_TRUE(controller.canClose());
  EXPECT_FALSE(controller.isHighlighted(QStringLiteral("EDGE_BENT")));
  EXPECT_FALSE(controller.isHighlighted(QStringLiteral("OLD_GONE")));
  EXPECT_EQ(controller.count(), 3);
  EXPECT_EQ(controller.titleText(), QStringLiteral("Select Issues (3)"));
  EXPECT_EQ(controller.toList(), (QList<SelectedIssue>{issue("EDGE_BENT"), issue("OLD_GONE"), issue("HEAT_BURN")}));
}

TEST(IssueSelectorControllerTest, ADuplicatedInputKeepsItsFirstPlaceAndTheLaterSubOption) {
  IssueSelectorController controller(
      {issue("RUST_LIGHT", QStringLiteral("CAUSE_WAREHOUSE")), issue("EDGE_BENT"), issue("RUST_LIGHT", kSeawater)});
  // Three entries become two: rust keeps its first place but takes the seawater cause of the later
  // entry, and the bent edge stays second.
  EXPECT_EQ(controller.toList(), (QList<SelectedIssue>{issue("RUST_LIGHT", kSeawater), issue("EDGE_BENT")}));
}

TEST(IssueSelectorControllerTest, SubOptionOfAnUntickedIssueIsIgnored) {
  IssueSelectorController controller({});
  // Choosing a cause does not tick the issue by itself; the tick has to come first.
  controller.chooseSubOption(QStringLiteral("RUST_LIGHT"), kSeawater);
  EXPECT_EQ(controller.count(), 0);
}

TEST(IssueSelectorControllerTest, GroupsFollowTheCatalogueWithOneBandAboveEdgeDamage) {
  const auto& groups = IssueSelectorController::groups();
  QStringList names;
  int rows = 0;
  for (const auto& group : groups) {
    names << group.name;
    rows += static_cast<int>(group.issues.size());
  }
  // The order is part of the check, as the groups are compared as a list.
  EXPECT_EQ(names, (QStringList{"Rust / Corrosion", "Moisture / Wetness", "Edge Damage", "Circumference / OD Damage",
                                "Eye / Bore Damage", "Coil Shape Deformation", "Packaging Damage", "Contamination",
                                "Heat / Fire Damage"}));
  // The screen test at the end expects the same number of check boxes, so a change to the
  // catalogue has to be made in both places.
  EXPECT_EQ(rows, 55);
  // Comparing the flag with the name for each group catches both a missing band and a second one.
  for (const auto& group : groups) EXPECT_EQ(group.bandBefore, group.name == QStringLiteral("Edge Damage"));
}

class IssueSelectorScreenTest : public test::TidewickTest, protected test::ScreenFixture {
 protected:
  // Pushes the selector over a plain page and keeps the pending result.
  IssueSelectorScreen* openSelector(QList<SelectedIssue> current) {
    // A page has to be on the stack first, because the selector is pushed from it.
    useRoutes(test::pagesTable({QStringLiteral("/")}));
    QWidget* page = nav().currentRoute()->widget();
    // The pick finishes only when the selector closes, so its result is collected on the side and
    // the test goes on. Awaiting it here would never return.
    result = test::collectValue(IssueSelectorScreen::pick(page, std::move(current)));
    test::processEvents();
    // The cast gives null if the selector did not become the current route, which is why the tests
    // assert on the returned pointer.
    screen = qobject_cast<IssueSelectorScreen*>(nav().currentRoute()->widget());
    return screen;
  }
  template <typename W>
  W* child(const QString& name) const {
    return screen->findChild<W*>(name);
  }

  // Still pending while the selector is open. Once it is done, no value means that the user went
  // back, and an empty list means Done with nothing ticked.
  std::shared_ptr<test::Pending<std::optional<QList<SelectedIssue>>>> result;
  IssueSelectorScreen* screen = nullptr;
};

TEST_F(IssueSelectorScreenTest, HighlightedRustBlocksDoneUntilACauseIsChosen) {
  ASSERT_TRUE(openSelector({issue("RUST_LIGHT")}));
  auto* check = child<QCheckBox>(QStringLiteral("RUST_LIGHTCheckBox"));
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(child<QWidget>(QStringLiteral("RUST_LIGHTRowFrame"))->property("highlighted").toBool());
  // Only the ticked issue shows its causes; those of the next rust row stay hidden.
  EXPECT_TRUE(child<QWidget>(QStringLiteral("RUST_LIGHTOptionsWidget"))->isVisibleTo(screen));
  EXPECT_FALSE(child<QWidget>(QStringLiteral("RUST_MODERATEOptionsWidget"))->isVisibleTo(screen));
  auto* done = child<QPushButton>(QStringLiteral("doneButton"));
  EXPECT_EQ(done->text(), QStringLiteral("Done (1 selected)"));
  // Done can be clicked even while an issue blocks; instead of closing, it says what is still
  // needed.
  QTest::mouseClick(done, Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Please select a cause/extent for highlighted items."));
  EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  // A pending result shows that the selector has not closed.
  EXPECT_FALSE(result->done);

  clickText(child<QRadioButton>(QStringLiteral("RUST_LIGHT_CAUSE_SEAWATERRadioButton")));
  EXPECT_FALSE(child<QWidget>(QStringLiteral("RUST_LIGHTRowFrame"))->property("highlighted").toBool());
  QTest::mouseClick(done, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  ASSERT_TRUE(result->value.has_value());
  EXPECT_EQ(*result->value, QList<SelectedIssue>{issue("RUST_LIGHT", kSeawater)});
}

TEST_F(IssueSelectorScreenTest, TickingCountsInTitleAndButtonAndClearAllEmpties) {
  // The unknown issue has no check box here but still counts, so the title starts at 1 and the
  // first tick makes it 2.
  ASSERT_TRUE(openSelector({issue("UNKNOWN_OLD")}));
  auto* frameTitle = screen->findChild<QLabel*>(QStringLiteral("titleLabel"));
  ASSERT_TRUE(frameTitle);
  EXPECT_EQ(frameTitle->text(), QStringLiteral("Select Issues (1)"));
  clickText(child<QCheckBox>(QStringLiteral("EDGE_BENTCheckBox")));
  EXPECT_EQ(frameTitle->text(), QStringLiteral("Select Issues (2)"));
  EXPECT_EQ(child<QPushButton>(QStringLiteral("doneButton"))->text(), QStringLiteral("Done (2 selected)"));
  QTest::mouseClick(child<QToolButton>(QStringLiteral("clearAllButton")), Qt::LeftButton);
  EXPECT_FALSE(child<QCheckBox>(QStringLiteral("EDGE_BENTCheckBox"))->isChecked());
  EXPECT_EQ(frameTitle->text(), QStringLiteral("Select Issues (0)"));
  QTest::mouseClick(child<QPushButton>(QStringLiteral("doneButton")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  ASSERT_TRUE(result->value.has_value());
  // Clearing everything and pressing Done is a real answer, an empty list, and differs from going
  // back.
  EXPECT_TRUE(result->value->isEmpty());
}

TEST_F(IssueSelectorScreenTest, GoingBackHandsNothingBack) {
  ASSERT_TRUE(openSelector({issue("EDGE_BENT")}));
  // This tick is a change that leaving with Escape has to throw away.
  clickText(child<QCheckBox>(QStringLiteral("OD_DENTSCheckBox")));
  QTest::keyClick(screen, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.has_value());
}

// Ticking an issue opens its causes without moving a row: the click aimed at
// the next issue a moment later ticks that issue, not the one pushed into
// its place. Clicks go through the window at 1000 x 700, at places read
// before the tick, as a surveyor at pace aims.
TEST_F(IssueSelectorScreenTest, TickingAnIssueMovesNoRowUnderThePointer) {
  ASSERT_TRUE(openSelector({}));
  // The size and the scroll position are settled before any place is read, since either would move
  // the rows by itself.
  shell->resize(1000, 700);
  test::activeWindowOf(shell.get());
  test::processEvents();
  // The rust rows and the first moisture rows in view.
  auto* scroll = child<QScrollArea>(QStringLiteral("issueSelectorScrollArea"));
  ASSERT_TRUE(scroll);
  scroll->ensureWidgetVisible(child<QWidget>(QStringLiteral("MOIST_DAMP_PKGRowFrame")), 0, 0);
  test::processEvents();
  // Where a click on each check box's text lands, for those in view.
  const auto textPoints = [&] {
    QMap<QString, QPoint> at;
    // A row scrolled out of sight still counts as visible in Qt, so the points are also held
    // against the viewport, in the shell's coordinates.
    const QRect view(scroll->viewport()->mapTo(shell.get(), QPoint()), scroll->viewport()->size());
    for (QCheckBox* box : screen->findChildren<QCheckBox*>()) {
      const QPoint p = box->mapTo(shell.get(), QPoint(12, box->height() / 2));
      if (box->isVisible() && view.contains(p)) at.insert(box->objectName(), p);
    }
    return at;
  };
  const QMap<QString, QPoint> before = textPoints();
  // Both targets must be in the map: for a missing name, value() gives the point (0, 0), and the
  // click would land in the window's corner.
  ASSERT_TRUE(before.contains(QStringLiteral("RUST_WATER_MARKSCheckBox")));
  ASSERT_TRUE(before.contains(QStringLiteral("MOIST_WET_WRAPPERSCheckBox")));

  // The click is aimed at a place in the window rather than at a widget, so whatever lies there
  // now receives it, as with a real pointer.
  test::clickOnWindowAt(shell.get(), before.value(QStringLiteral("RUST_WATER_MARKSCheckBox")));
  test::processEvents();
  EXPECT_TRUE(child<QWidget>(QStringLiteral("RUST_WATER_MARKSOptionsWidget"))->isVisible()) << "its causes are open";
  // The whole map is compared, so a row pushed out of view fails this as well as one that moved a
  // little.
  EXPECT_EQ(textPoints(), before);
  // The point is the one read before the first tick; had the rows moved, another issue would be
  // ticked here.
  test::clickOnWindowAt(shell.get(), before.value(QStringLiteral("MOIST_WET_WRAPPERSCheckBox")));
  test::processEvents();
  EXPECT_TRUE(child<QCheckBox>(QStringLiteral("MOIST_WET_WRAPPERSCheckBox"))->isChecked());
  EXPECT_FALSE(child<QCheckBox>(QStringLiteral("RUST_PITTINGCheckBox"))->isChecked());
  EXPECT_EQ(textPoints(), before);
  // Unticking closes the causes; still nothing moves.
  test::clickOnWindowAt(shell.get(), before.value(QStringLiteral("RUST_WATER_MARKSCheckBox")));
  test::processEvents();
  EXPECT_FALSE(child<QWidget>(QStringLiteral("RUST_WATER_MARKSOptionsWidget"))->isVisible());
  EXPECT_EQ(textPoints(), before);
  test::saveScreenShots(shell.get(), QStringLiteral("issue_selector_after_ticks"), [&] {
    scroll->ensureWidgetVisible(child<QWidget>(QStringLiteral("MOIST_DAMP_PKGRowFrame")), 0, 0);
  });

  // The water marks were unticked again, so the wrappers are the one issue left, and they need an
  // extent before Done closes the selector.
  clickText(child<QRadioButton>(QStringLiteral("MOIST_WET_WRAPPERS_EXTENT_OUTERRadioButton")));
  QTest::mouseClick(child<QPushButton>(QStringLiteral("doneButton")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result->done; }));
  ASSERT_TRUE(result->value.has_value());
  EXPECT_EQ(*result->value, QList<SelectedIssue>{issue("MOIST_WET_WRAPPERS", QStringLiteral("EXTENT_OUTER"))});
}

TEST_F(IssueSelectorScreenTest, TheBandStandsOnceDirectlyAboveEdgeDamage) {
  ASSERT_TRUE(openSelector({}));
  // All labels of this name are collected, because looking for a single one would not notice a
  // second band.
  const QList<QLabel*> bands = screen->findChildren<QLabel*>(QStringLiteral("mechanicalBandLabel"));
  ASSERT_EQ(bands.size(), 1);
  EXPECT_EQ(bands.front()->text(), QStringLiteral("Mechanical / Physical Damage"));
  auto* column = child<QWidget>(QStringLiteral("issueSelectorColumnWidget"));
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  const int bandAt = layout->indexOf(bands.front());
  QWidget* next = nullptr;
  // Layout items without a widget, such as spacers, give null and are skipped, so the loop stops
  // at the first real widget after the band. With the band at 7 and a spacer at 8, it would take
  // the widget at 9.
  for (int i = bandAt + 1; i < layout->count() && !next; ++i) next = layout->itemAt(i)->widget();
  auto* heading = qobject_cast<QLabel*>(next);
  // The cast fails for anything but a label, so another kind of widget between the band and the
  // heading stops the test here.
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text(), QStringLiteral("Edge Damage"));
  EXPECT_EQ(screen->findChildren<QCheckBox*>().size(), 55);
}

}  // namespace
}  // namespace tw::coil
