// The hub: one square card per module, two per row, the status lines from
// the badge loaders, and the reload whenever the hub shows again.

#include "features/hub/hub_screen.h"
#include "core/async/tasks.h"
#include "features/hub/hub_controller.h"
#include "features/hub/module_card.h"
#include "hub_test_modules.h"
#include "shell/confirm_dialog.h"
#include "shell/kit_dialog.h"
#include "shell_test_support.h"

#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Finishes without suspending, because a QCoro task runs as soon as it is called. The text is
// taken by value, so the coroutine keeps its own copy when a test changes the badge field
// afterwards.
QCoro::Task<std::optional<QString>> answer(std::optional<QString> text) { co_return text; }
// Yields once before throwing, so the error arrives after the loader call has already returned a
// task. The exception is stored in that task and reaches whoever awaits it, not the code that
// called the loader.
QCoro::Task<std::optional<QString>> failing() {
  co_await yieldToEventLoop();
  throw std::logic_error("AppDatabase.initialize() has not been called.");
}
// Checks the flag once per turn of the event loop, which keeps the test running while the load
// hangs. The flag is read through a pointer, so it must stay alive until this coroutine has ended.
QCoro::Task<std::optional<QString>> waitFor(bool* release, std::optional<QString> text) {
  while (!*release) co_await yieldToEventLoop();
  co_return text;
}

// Module descriptions as the registry gives them, with loaders that count
// their calls and answer what the test says.
struct FakeModules {
  std::optional<QString> draftBadge = QStringLiteral("1 active job");
  std::optional<QString> stowageBadge = QStringLiteral("3 active jobs");
  // Read when the loader runs, not when the source is made, so a test can switch it before the
  // load it concerns.
  bool stowageFails = false;
  int draftLoads = 0;
  int stowageLoads = 0;
  int homesBuilt = 0;
  std::function<void()> onDraftLoad;  // called as the draft survey loader starts

  // The returned source and its loaders hold this object's address, so it must outlive each hub
  // built from it. Since the loaders read the badge fields at call time, changing a field between
  // two loads changes what the next one shows.
  HubModuleSource source() {
    return [this]() {
      QList<HubModule> modules;
      modules << HubModule{QStringLiteral("draft_survey"),
                           QStringLiteral("Draft Survey"),
                           QStringLiteral("straighten"),
                           QStringLiteral("/draft-survey"),
                           [this](const RouteContext&) {
                             ++homesBuilt;
                             return new QWidget;
                           },
                           [this]() {
                             // Counted before the hook runs, so a hook sees a count that already
                             // includes the present load.
                             ++draftLoads;
                             if (onDraftLoad) onDraftLoad();
                             return answer(draftBadge);
                           }};
      modules << HubModule{QStringLiteral("stowage_plan"),
                           QStringLiteral("Stowage Plan"),
                           QStringLiteral("view_quilt"),
                           QStringLiteral("/stowage"),
                           [](const RouteContext&) { return new QWidget; },
                           [this]() {
                             ++stowageLoads;
                             return stowageFails ? failing() : answer(stowageBadge);
                           }};
      // A null loader stands for a module without a badge line. The hub has to cope with it during
      // a load, while the other two cards get their texts.
      modules << HubModule{QStringLiteral("tools"),
                           QStringLiteral("Tools"),
                           QStringLiteral("calculate_outlined"),
                           QStringLiteral("/tools"),
                           [](const RouteContext&) { return new QWidget; },
                           nullptr};
      return modules;
    };
  }
};

class HubTest : public TidewickTest {
 protected:
  // Returns once the first badge load has finished, so tests start from one completed load and one
  // call of each loader. The module routes are left out of the table: a card has to open its page
  // from the builder in its own module description.
  void open() {
    RouteTable table;
    auto source = modules.source();
    table.add(QStringLiteral("/"), [source](const RouteContext&) { return new InspectionHubScreen(source); });
    table.add(QStringLiteral("/settings"), namedPage);
    table.add(QStringLiteral("/page"), namedPage);
    shell = makeShell(std::move(table));
    hub = qobject_cast<InspectionHubScreen*>(shell->navigator().currentRoute()->widget());
    ASSERT_TRUE(hub);
    ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() == 1; }));
  }
  ModuleCard* card(const QString& objectName) { return hub->findChild<ModuleCard*>(objectName); }
  std::optional<QString> shownBadge(const QString& objectName) { return shownBadgeOf(hub, objectName); }
  // Gives no value both for a missing card and for a hidden label. It asks isHidden() because that
  // reports the label's own state; isVisible() would also be false whenever a page covers the hub.
  // The screen is a parameter for tests that push a hub of their own and leave the fixture's
  // pointer null.
  static std::optional<QString> shownBadgeOf(InspectionHubScreen* screen, const QString& objectName) {
    ModuleCard* c = screen->findChild<ModuleCard*>(objectName);
    if (!c || c->badgeLabel()->isHidden()) return std::nullopt;
    return c->badgeLabel()->text();
  }

  // Declared before the shell so that it is destroyed after it: the hub's loaders point into this
  // object.
  FakeModules modules;
  std::unique_ptr<TidewickApp> shell;
  // Belongs to the shell's current route, so it dangles after shell.reset() until open() sets it
  // again.
  InspectionHubScreen* hub = nullptr;
};

TEST_F(HubTest, ShowsOneSquareCardPerModuleTwoPerRowWithSixteenPixelGaps) {
  open();
  const QList<ModuleCard*> cards = hub->cards();
  ASSERT_EQ(cards.size(), 3);
  // The object name comes from the module id turned to camel case with "Card" added: draft_survey
  // becomes draftSurveyCard. The other tests find their cards by these names.
  EXPECT_EQ(cards[0]->objectName(), QStringLiteral("draftSurveyCard"));
  EXPECT_EQ(cards[1]->objectName(), QStringLiteral("stowagePlanCard"));
  EXPECT_EQ(cards[2]->objectName(), QStringLiteral("toolsCard"));
  EXPECT_EQ(cards[0]->titleLabel()->text(), QStringLiteral("Draft Survey"));
  EXPECT_EQ(cards[1]->titleLabel()->text(), QStringLiteral("Stowage Plan"));
  EXPECT_EQ(cards[2]->titleLabel()->text(), QStringLiteral("Tools"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("iconLabel"))->property("iconName").toString(),
            QStringLiteral("straighten"));

  const QRect a = cards[0]->geometry(), b = cards[1]->geometry(), c = cards[2]->geometry();
  EXPECT_EQ(a.width(), a.height());
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(a.size(), c.size());
  EXPECT_EQ(a.top(), b.top());
  // Left plus width is the first pixel past the card, whereas QRect::right() is one less. With
  // cards 312 wide, the first at 0 and the second at 328, this gives 328 - 312 = 16.
  EXPECT_EQ(b.left() - (a.left() + a.width()), 16);
  // The third card wraps to a second row, under the first card.
  EXPECT_EQ(c.left(), a.left());
  EXPECT_EQ(c.top() - (a.top() + a.height()), 16);
  // The + 1 makes up for right() being the last pixel inside the card. For cards of 312 at 0 and
  // 328, right() is 639 and the span is 640, exactly the limit.
  EXPECT_LE(b.right() - a.left() + 1, 640) << "within the content width";
  EXPECT_GE(b.right() - a.left() + 1, 600) << "and filling it on a wide window";
  // Card geometry is relative to the cards' parent, so the middle of the pair is mapped to shell
  // coordinates before it is compared with the window. The tolerance of 2 absorbs integer halving.
  const QPoint centre = cards[0]->parentWidget()->mapTo(shell.get(), QPoint((a.left() + b.right()) / 2, 0));
  EXPECT_NEAR(centre.x(), shell->width() / 2, 2) << "the column is centred";

  EXPECT_EQ(hub->settingsButton()->toolTip(), QStringLiteral("Settings"));
  EXPECT_TRUE(hub->updateBannerArea()->isHidden()) << "an empty banner area takes no space";
}

TEST_F(HubTest, BadgeLinesFollowTheLoadersAndToolsNeverShowsOne) {
  struct Case {
    const char* name;
    std::optional<QString> draft;
    bool stowageFails;
  };
  // The last case pairs a failing stowage loader with a working draft loader, to show that one
  // exception does not cost the other card its line.
  const std::vector<Case> cases = {{"one and three", QStringLiteral("1 active job"), false},
                                   {"none for zero", std::nullopt, false},
                                   {"a failing loader hides only its line", QStringLiteral("3 active jobs"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields must be set before open(), which runs the load that reads them.
    modules.draftBadge = c.draft;
    modules.stowageFails = c.stowageFails;
    open();
    EXPECT_EQ(shownBadge(QStringLiteral("draftSurveyCard")), c.draft);
    EXPECT_EQ(shownBadge(QStringLiteral("stowagePlanCard")),
              c.stowageFails ? std::nullopt : std::optional<QString>(QStringLiteral("3 active jobs")));
    EXPECT_EQ(shownBadge(QStringLiteral("toolsCard")), std::nullopt);
    // A badge line does not shift its card's icon and title off its neighbours'.
    processEvents();
    // Tools has no loader and so no badge line, which makes its icon and title positions the
    // reference for the other cards. Events are processed first so that the layout has taken in
    // the badge change.
    ModuleCard* tools = card(QStringLiteral("toolsCard"));
    for (ModuleCard* other : hub->cards()) {
      EXPECT_EQ(other->findChild<QLabel*>(QStringLiteral("iconLabel"))->y(),
                tools->findChild<QLabel*>(QStringLiteral("iconLabel"))->y());
      EXPECT_EQ(other->findChild<QLabel*>(QStringLiteral("titleLabel"))->y(),
                tools->findChild<QLabel*>(QStringLiteral("titleLabel"))->y());
    }
    // Closes this round's window before the next open() builds another. The card pointers of this
    // round and the hub pointer are invalid from here.
    shell.reset();
  }
}

TEST_F(HubTest, ClosingAPageADialogOrASheetAboveTheHubReloadsTheBadges) {
  open();
  Navigator& nav = shell->navigator();
  EXPECT_EQ(modules.draftLoads, 1);

  // The new answer is in place before the hub is covered, so a load on push would show up in the
  // count below, and the load on pop must bring the new text.
  modules.draftBadge = QStringLiteral("3 active jobs");
  nav.pushNamed(QStringLiteral("/page"));
  EXPECT_EQ(modules.draftLoads, 1) << "covering the hub loads nothing";
  nav.pop();
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() == 2; }));
  EXPECT_EQ(shownBadge(QStringLiteral("draftSurveyCard")), QStringLiteral("3 active jobs"));

  // Queued ahead of the call so that confirm() is answered without any input. The answer is a
  // refusal, which shows that the reload depends on the dialog closing and not on its result.
  nav.queueDialogAnswer(false);
  auto confirmed = collectValue(confirm(hub, {QStringLiteral("Delete?"), {}, QStringLiteral("Delete")}));
  // Waits for both, since the dialog's answer and the reload it sets off may finish in different
  // turns of the event loop.
  ASSERT_TRUE(waitUntil([&] { return confirmed->done && hub->controller()->completedLoads() == 3; }));

  modules.draftBadge = std::nullopt;
  auto sheet = collect(showSheet(hub, [](const RouteContext&) { return new BottomSheet; }));
  ASSERT_TRUE(topDialog<BottomSheet>(nav));
  QTest::keyClick(topDialog<BottomSheet>(nav), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return sheet->done && hub->controller()->completedLoads() == 4; }));
  EXPECT_EQ(shownBadge(QStringLiteral("draftSurveyCard")), std::nullopt);
  // Four loads: the first one, then one each after the page, the dialog and the sheet. The equal
  // stowage count shows that a reload asks both loaders again.
  EXPECT_EQ(modules.draftLoads, 4);
  EXPECT_EQ(modules.stowageLoads, 4);
}

TEST_F(HubTest, ACardOpensItsModuleUnderItsRouteAndTheGearOpensSettings) {
  open();
  Navigator& nav = shell->navigator();
  QTest::mouseClick(card(QStringLiteral("toolsCard")), Qt::LeftButton);
  EXPECT_EQ(nav.routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/tools")}));
  nav.pop();
  QTest::mouseClick(card(QStringLiteral("draftSurveyCard")), Qt::LeftButton);
  EXPECT_EQ(nav.currentRoute()->name(), QStringLiteral("/draft-survey"));
  // Only the draft survey's builder counts, so the earlier visit to Tools adds nothing, and one
  // click builds one page.
  EXPECT_EQ(modules.homesBuilt, 1);
  nav.pop();
  QTest::mouseClick(hub->settingsButton(), Qt::LeftButton);
  EXPECT_EQ(nav.currentRoute()->name(), QStringLiteral("/settings"));
}

// From the keyboard: Enter and Space open the focused card; Escape on the
// module's page comes back, and Escape on the hub stays.
TEST_F(HubTest, EnterOrSpaceOpensTheFocusedCardAndEscapeComesBack) {
  open();
  Navigator& nav = shell->navigator();
  // Qt tells the main Enter key (Key_Return) from the one on the keypad (Key_Enter), so each needs
  // its own round.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(int(key));
    ModuleCard* tools = card(QStringLiteral("toolsCard"));
    tools->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tools, key);
    processEvents();
    ASSERT_EQ(nav.routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/tools")}));
    // Sent to the page's own widget, as the card that had the focus is now covered. Each round
    // must end back on the hub, or the next one would start from the wrong route stack.
    QTest::keyClick(nav.currentRoute()->widget(), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(nav.routeNames(), QStringList{QStringLiteral("/")});
  }
  // The hub is the last route left, so Escape must not pop it and empty the navigator.
  QTest::keyClick(hub, Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(nav.routeNames(), QStringList{QStringLiteral("/")});
}

TEST_F(HubTest, CardsCanBeOpenedWhileBadgesStillLoad) {
  bool release = false;
  RouteTable table;
  // Builds its own hub because open() waits for a completed load, and this loader does not finish
  // until released.
  HubModuleSource source = [&release]() {
    return QList<HubModule>{HubModule{QStringLiteral("draft_survey"), QStringLiteral("Draft Survey"),
                                      QStringLiteral("straighten"), QStringLiteral("/draft-survey"),
                                      [](const RouteContext&) { return new QWidget; },
                                      [&release]() { return waitFor(&release, QStringLiteral("1 active job")); }}};
  };
  table.add(QStringLiteral("/"), [source](const RouteContext&) { return new InspectionHubScreen(source); });
  shell = makeShell(std::move(table));
  auto* slowHub = qobject_cast<InspectionHubScreen*>(shell->navigator().currentRoute()->widget());
  auto* draft = slowHub->findChild<ModuleCard*>(QStringLiteral("draftSurveyCard"));
  ASSERT_TRUE(draft);
  EXPECT_TRUE(draft->badgeLabel()->isHidden());
  QTest::mouseClick(draft, Qt::LeftButton);
  EXPECT_EQ(shell->navigator().currentRoute()->name(), QStringLiteral("/draft-survey"));

  // The hub closes while its load waits: the late answer is dropped.
  shell.reset();
  // Released after the hub is gone, so a loader still polling gets to deliver its answer with no
  // screen left. Processing events then lets it end before the local flag it points to goes out of
  // scope.
  release = true;
  processEvents(10);
}

// The counts wait for the cards: the hub pushed on a shown window draws its
// cards before its first load reads anything.
TEST_F(HubTest, TheFirstLoadReadsTheCountsAfterTheCardsAreDrawn) {
  RouteTable table;
  auto source = modules.source();
  table.add(QStringLiteral("/"), [source](const RouteContext&) { return new InspectionHubScreen(source); });
  table.add(QStringLiteral("/page"), namedPage);
  // Starts on another page so that the window is already shown when the hub is pushed, and the
  // card paints counted below belong to that push.
  shell = makeShell(std::move(table), QStringLiteral("/page"));
  ModuleCardPaints paints;
  // Stays at -1 if the loader does not run and becomes 0 if it runs before any card is painted.
  // The final check for more than 0 therefore rules out both.
  int paintsAtLoad = -1;
  modules.onDraftLoad = [&]() { paintsAtLoad = paints.count; };

  shell->navigator().pushNamed(QStringLiteral("/"));
  auto* pushed = qobject_cast<InspectionHubScreen*>(shell->navigator().currentRoute()->widget());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(modules.draftLoads, 0) << "nothing is read while the hub is placed";
  ASSERT_TRUE(waitUntil([&] { return pushed->controller()->completedLoads() == 1; }));
  EXPECT_GT(paintsAtLoad, 0) << "the cards were drawn before the first count was read";
  EXPECT_EQ(shownBadgeOf(pushed, QStringLiteral("draftSurveyCard")), QStringLiteral("1 active job"));
}

// Drives the controller without a screen, so the two loads overlap in a fixed order. The page
// builder is null because no card is opened here.
TEST_F(HubTest, OnlyTheLatestLoadIsApplied) {
  bool releaseFirst = false;
  int calls = 0;
  HubController controller([&]() {
    return QList<HubModule>{HubModule{
        QStringLiteral("m"), QStringLiteral("M"), QStringLiteral("image"), QStringLiteral("/m"), nullptr, [&]() {
          ++calls;
          // The first load hangs with "stale" until released, while the second answers "fresh" at
          // once. The newer load thus finishes before the older one.
          return calls == 1 ? waitFor(&releaseFirst, QStringLiteral("stale")) : answer(QStringLiteral("fresh"));
        }}};
  });
  auto first = controller.loadBadges();
  awaitTask(controller.loadBadges());
  EXPECT_EQ(controller.badgeFor(QStringLiteral("m")), QStringLiteral("fresh"));
  releaseFirst = true;
  // Waits for the older load to end, since that is the moment at which it could overwrite the
  // newer badge.
  awaitTask(std::move(first));
  EXPECT_EQ(controller.badgeFor(QStringLiteral("m")), QStringLiteral("fresh"));
  // Two loads ran to their end but one is counted: an overtaken load neither changes the badge nor
  // raises the count. Waits on completedLoads() elsewhere rely on this.
  EXPECT_EQ(controller.completedLoads(), 1);
}

}  // namespace
}  // namespace tw::test
