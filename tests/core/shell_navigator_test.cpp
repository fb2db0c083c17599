// The navigator: pushes by name and directly, results the pusher awaits,
// replacement, pop-until, unknown names, and what the route observer tells
// the screens below.

#include "hub_test_modules.h"
#include "shared/constants/app_keys.h"
#include "shell/confirm_dialog.h"
#include "shell/kit_dialog.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell_test_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::test {
namespace {

const QStringList kPages = {QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};

// Counts what the observer tells one route.
class Recorder : public RouteAware {
 public:
  void didPush() override { ++pushed; }
  void didPopNext() override { ++poppedNext; }
  int pushed = 0;
  int poppedNext = 0;
};

class NavigatorTest : public TidewickTest {
 protected:
  void SetUp() override { shell = makeShell(pagesTable(kPages)); }
  Navigator& nav() { return shell->navigator(); }
  std::unique_ptr<TidewickApp> shell;
};

TEST_F(NavigatorTest, PushByNameShowsThePageAndPopHandsTheResultToThePusher) {
  auto result = collect(nav().pushNamed(QStringLiteral("/a"), QVariantMap{{QStringLiteral("jobId"), 4}}));
  ASSERT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
  Route* top = nav().currentRoute();
  EXPECT_EQ(top->arguments().toMap().value(QStringLiteral("jobId")).toInt(), 4);
  EXPECT_EQ(nav().stack()->currentWidget(), top->widget());
  EXPECT_EQ(Route::of(top->widget()), top);

  nav().pop(QVariant(42));
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_EQ(result->value.toInt(), 42);
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(nav().stack()->currentWidget(), nav().currentRoute()->widget());

  // The last route is never popped.
  nav().pop();
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
}

TEST_F(NavigatorTest, AwaitedPushAndDirectScreenWithoutResult) {
  QPointer<QWidget> built;
  auto result = collect(nav().push(
      QStringLiteral("/direct"),
      [&](const RouteContext& ctx) {
        EXPECT_EQ(ctx.arguments.toString(), QStringLiteral("arg"));
        built = new QWidget;
        return built.data();
      },
      QStringLiteral("arg")));
  ASSERT_TRUE(built);
  EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/direct"));
  nav().currentRoute()->close();
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_TRUE(waitUntil([&] { return built.isNull(); })) << "a closed page is deleted";
}

TEST_F(NavigatorTest, UnknownRouteReportsAZoneErrorNamingItAndPushesNothing) {
  env.expectUncaughtErrors();
  auto result = collect(nav().pushNamed(QStringLiteral("/tools")));
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  ASSERT_EQ(env.uncaughtErrors().size(), 1);
  EXPECT_TRUE(env.uncaughtErrors()[0].startsWith(QStringLiteral("zone: ")));
  EXPECT_TRUE(env.uncaughtErrors()[0].contains(QStringLiteral("\"/tools\""))) << env.uncaughtErrors()[0].toStdString();
}

TEST_F(NavigatorTest, ABuilderThatThrowsIsAToolkitErrorAndNothingIsPushed) {
  env.expectUncaughtErrors();
  auto result = collect(nav().push(QStringLiteral("/broken"), [](const RouteContext&) -> QWidget* {
    throw std::runtime_error("no data for this screen");
  }));
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  ASSERT_EQ(env.uncaughtErrors().size(), 1);
  EXPECT_EQ(env.uncaughtErrors()[0], QStringLiteral("toolkit: no data for this screen"));
}

TEST_F(NavigatorTest, ReplacementEndsTheReplacedRouteWithTheGivenResultAndTellsNobodyBelow) {
  Recorder below;
  nav().observer()->subscribe(&below, nav().currentRoute());
  auto first = collect(nav().pushNamed(QStringLiteral("/a")));
  nav().pushReplacementNamed(QStringLiteral("/b"), {}, QStringLiteral("replaced"));
  ASSERT_TRUE(waitUntil([&] { return first->done; }));
  EXPECT_EQ(first->value.toString(), QStringLiteral("replaced"));
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/b")}));
  EXPECT_EQ(below.poppedNext, 0);
  nav().observer()->unsubscribe(&below);
}

// A route's result reaches everyone who waits for it: the pusher (also when
// it dropped its task, as a page that replaced itself does) and anyone who
// took the route's result() later.
TEST_F(NavigatorTest, EveryAwaiterOfARouteGetsItsResult) {
  for (const bool pusherWaits : {false, true}) {
    SCOPED_TRACE(pusherWaits);
    std::shared_ptr<PendingResult> pushed;
    if (pusherWaits) {
      pushed = collect(nav().pushNamed(QStringLiteral("/a")));
    } else {
      nav().pushNamed(QStringLiteral("/a"));  // the task is dropped, as a page that replaces itself does
    }
    Route* top = nav().currentRoute();
    auto first = collect(top->result());
    auto second = collect(top->result());
    top->close(QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done && (!pushed || pushed->done); }));
    EXPECT_EQ(first->value.toString(), QStringLiteral("done"));
    EXPECT_EQ(second->value.toString(), QStringLiteral("done"));
    if (pushed) {
      EXPECT_EQ(pushed->value.toString(), QStringLiteral("done"));
    }
  }
}

TEST_F(NavigatorTest, PopUntilANameTellsOnlyTheRouteLeftOnTop) {
  Recorder hub, middle;
  nav().observer()->subscribe(&hub, nav().currentRoute());
  nav().pushNamed(QStringLiteral("/a"));
  nav().observer()->subscribe(&middle, nav().currentRoute());
  nav().pushNamed(QStringLiteral("/b"));
  nav().pushNamed(QStringLiteral("/c"));

  nav().popUntil(QStringLiteral("/"));
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(hub.poppedNext, 1);
  EXPECT_EQ(middle.poppedNext, 0);

  nav().pushNamed(QStringLiteral("/a"));
  nav().pushNamed(QStringLiteral("/b"));
  nav().popUntil([](const Route& r) { return r.name() == QStringLiteral("/a"); });
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
  nav().observer()->unsubscribe(&hub);
  nav().observer()->unsubscribe(&middle);
}

TEST_F(NavigatorTest, PushAndRemoveUntilLeavesTheNewPageAlone) {
  nav().pushNamed(QStringLiteral("/a"));
  nav().pushNamed(QStringLiteral("/b"));
  nav().pushNamedAndRemoveUntil(QStringLiteral("/"), [](const Route&) { return false; });
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_TRUE(nav().currentRoute()->isFirst());

  nav().pushNamed(QStringLiteral("/a"));
  nav().pushNamed(QStringLiteral("/b"));
  nav().pushNamedAndRemoveUntil(QStringLiteral("/c"), routeNamed(QStringLiteral("/a")));
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/c")}));
}

TEST_F(NavigatorTest, ObserverSaysPushedOnceAndNextPoppedForPagesDialogsAndSheetsDirectlyAbove) {
  Recorder hub;
  Route* hubRoute = nav().currentRoute();
  nav().observer()->subscribe(&hub, hubRoute);
  nav().observer()->subscribe(&hub, hubRoute);
  EXPECT_EQ(hub.pushed, 1) << "pushed is told once, on the first subscription";

  // A page above, closed.
  nav().pushNamed(QStringLiteral("/a"));
  nav().pop();
  EXPECT_EQ(hub.poppedNext, 1);

  // A dialog above, dismissed with Esc.
  auto dialogResult = collect(nav().showDialog({}, [](const RouteContext&) { return new KitDialog; }));
  ASSERT_TRUE(topDialog(nav()));
  QTest::keyClick(topDialog(nav()), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogResult->done; }));
  EXPECT_FALSE(dialogResult->value.isValid());
  EXPECT_EQ(hub.poppedNext, 2);

  // A sheet above, answered.
  auto sheetResult = collect(nav().showSheet({}, [](const RouteContext&) { return new BottomSheet; }));
  ASSERT_TRUE(topDialog<BottomSheet>(nav()));
  topDialog<BottomSheet>(nav())->finishWith(QStringLiteral("saved"));
  ASSERT_TRUE(waitUntil([&] { return sheetResult->done; }));
  EXPECT_EQ(sheetResult->value.toString(), QStringLiteral("saved"));
  EXPECT_EQ(hub.poppedNext, 3);

  // A dialog over a page over the hub: only the page is told.
  Recorder page;
  nav().pushNamed(QStringLiteral("/a"));
  nav().observer()->subscribe(&page, nav().currentRoute());
  nav().queueDialogAnswer(true);
  auto answered =
      collectValue(confirm(nav().currentRoute()->widget(), {QStringLiteral("Delete?"), {}, QStringLiteral("Delete")}));
  ASSERT_TRUE(waitUntil([&] { return answered->done; }));
  EXPECT_TRUE(answered->value);
  EXPECT_EQ(page.poppedNext, 1);
  EXPECT_EQ(hub.poppedNext, 3);
  nav().observer()->unsubscribe(&hub);
  nav().observer()->unsubscribe(&page);
}

TEST_F(NavigatorTest, RouteAwarenessSubscribesWhenTheScreenIsPlacedAndLetsGoWithIt) {
  int pushed = 0, nextPopped = 0;
  QPointer<RouteAwareness> awareness;
  nav().push(QStringLiteral("/aware"), [&](const RouteContext&) {
    auto* screen = new QWidget;
    awareness = new RouteAwareness(screen);
    QObject::connect(awareness, &RouteAwareness::pushed, [&] { ++pushed; });
    QObject::connect(awareness, &RouteAwareness::nextPopped, [&] { ++nextPopped; });
    return screen;
  });
  Route* route = nav().currentRoute();
  EXPECT_EQ(pushed, 1);
  EXPECT_EQ(nav().observer()->subscriberCount(route), 1);
  nav().pushNamed(QStringLiteral("/a"));
  nav().pop();
  EXPECT_EQ(nextPopped, 1);
  processEvents();
  EXPECT_EQ(pushed, 1) << "the queued check does not subscribe twice";

  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return awareness.isNull(); }));
}

TEST_F(NavigatorTest, ClosingTheNavigatorEndsPendingPushesWithoutResult) {
  auto result = collect(nav().pushNamed(QStringLiteral("/a")));
  auto dialog = collect(nav().showDialog({}, [](const RouteContext&) { return new KitDialog; }));
  shell.reset();
  ASSERT_TRUE(waitUntil([&] { return result->done && dialog->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_FALSE(dialog->value.isValid());
}

TEST_F(NavigatorTest, TheProgramKeyReachesTheShellsNavigatorWhileItLives) {
  EXPECT_EQ(appNavigatorKey().currentState(), &nav());
  EXPECT_EQ(Navigator::of(nullptr), &nav());
  shell.reset();
  EXPECT_EQ(appNavigatorKey().currentState(), nullptr);
}

TEST_F(NavigatorTest, TheBackButtonShowsAboveTheFirstRouteAndClosesItsPage) {
  nav().push(QStringLiteral("/framed"), [](const RouteContext&) { return new ScreenFrame(QStringLiteral("Framed")); });
  auto* frame = qobject_cast<ScreenFrame*>(nav().currentRoute()->widget());
  ASSERT_TRUE(frame);
  processEvents();
  EXPECT_TRUE(frame->backButton()->isVisible());
  QTest::mouseClick(frame->backButton(), Qt::LeftButton);
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});

  // On the first route there is nowhere to go back to.
  auto bottom = makeShell([] {
    RouteTable t;
    t.add(QStringLiteral("/"), [](const RouteContext&) { return new ScreenFrame(QStringLiteral("Hub")); });
    return t;
  }());
  auto* first = qobject_cast<ScreenFrame*>(bottom->navigator().currentRoute()->widget());
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->backButton()->isVisible());
}

TEST_F(NavigatorTest, APageThatReplacedTheOnlyRouteHasNoBackButton) {
  // The splash replaces itself with the hub: once it is gone the hub is first.
  nav().pushReplacement(QStringLiteral("/framed"),
                        [](const RouteContext&) { return new ScreenFrame(QStringLiteral("Hub")); });
  processEvents();
  ASSERT_EQ(nav().routeNames(), QStringList{QStringLiteral("/framed")});
  auto* frame = qobject_cast<ScreenFrame*>(nav().currentRoute()->widget());
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->backButton()->isVisible());
}

// A page with a scrolling body is drawn settled from its first frame: a short
// page shows no scroll bar (not one that goes a frame later), a long one does.
TEST_F(NavigatorTest, AScrollingPageShowsItsScrollBarOnlyWhenItsContentIsTaller) {
  for (const int lines : {3, 80}) {
    nav().push(QStringLiteral("/scrolling"), [lines](const RouteContext&) {
      auto* screen = new QWidget;
      ScreenFrame* frame = ScreenFrame::fill(screen, QStringLiteral("Scrolling"));
      QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("scrolling"), {16, 8, 16, 24}, 8);
      // Wrapped text: the column's height depends on its width, as most pages' do.
      for (int i = 0; i < lines; ++i) {
        auto* label =
            new QLabel(QStringLiteral("Line %1 of a page, long enough to wrap when the column is narrow").arg(i));
        label->setWordWrap(true);
        column->addWidget(label);
      }
      return screen;
    });
    // Checked before the event loop runs again, as the first frame would be drawn.
    auto* area = nav().currentRoute()->widget()->findChild<QScrollArea*>(QStringLiteral("scrollingScrollArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), lines == 80) << lines << " lines";
    processEvents();
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), lines == 80) << lines << " lines, settled";
    nav().pop();
    processEvents();
  }
}

// The hub replaces the first page as at start-up, and its first frame is the
// settled one: no scroll bar drawn once and taken away on the next frame.
TEST_F(NavigatorTest, TheHubReplacingTheFirstPageShowsNoPassingScrollBar) {
  nav().pushReplacement(QStringLiteral("/"), [](const RouteContext&) { return makeThreeModuleHub(); });
  auto* area = nav().currentRoute()->widget()->findChild<QScrollArea*>(QStringLiteral("hubScrollArea"));
  ASSERT_TRUE(area);
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  processEvents();
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

}  // namespace
}  // namespace tw::test
