#include "core/async/single_flight.h"
#include "core/async/tasks.h"
#include "test_env.h"

#include <qcoro/qcorotimer.h>
#include <QTimer>

#include <stdexcept>

using namespace tw;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepMs(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

QCoro::Task<> failLater(QString message) {
  co_await sleepMs(5);
  throw std::runtime_error(message.toStdString());
}

}  // namespace

class AsyncFrameTest : public test::TidewickTest {};

TEST_F(AsyncFrameTest, RunAndForgetSendsEscapingErrorsToTheZoneSink) {
  env.expectUncaughtErrors();
  runAndForget(failLater(QStringLiteral("boom")));
  runAndForget([]() -> QCoro::Task<int> {
    co_await sleepMs(1);
    throw std::logic_error("int task failed");
  }());
  ASSERT_TRUE(test::waitUntil([&] { return env.uncaughtErrors().size() == 2; }));
  EXPECT_TRUE(env.uncaughtErrors().contains(QStringLiteral("zone: boom")));
  EXPECT_TRUE(env.uncaughtErrors().contains(QStringLiteral("zone: int task failed")));
}

TEST_F(AsyncFrameTest, InvokeGuardedSendsErrorsToThePlatformSinkAndGoesOn) {
  env.expectUncaughtErrors();
  QObject context;
  bool secondRan = false;
  invokeGuarded(&context, [] { throw std::runtime_error("queued failure"); });
  invokeGuarded(&context, [&] { secondRan = true; });
  ASSERT_TRUE(test::waitUntil([&] { return secondRan; }));
  EXPECT_EQ(env.uncaughtErrors(), QStringList{QStringLiteral("platform: queued failure")});
}

TEST_F(AsyncFrameTest, ExceptionInAnEventHandlerGoesToTheToolkitSink) {
  env.expectUncaughtErrors();
  class Throwing : public QObject {
   public:
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw std::runtime_error("draw failed");
      return QObject::event(e);
    }
  } target;
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  test::processEvents();
  EXPECT_EQ(env.uncaughtErrors(), QStringList{QStringLiteral("toolkit: draw failed")});
}

TEST_F(AsyncFrameTest, SingleFlightSharesOneRunAndStartsAnotherAfterwards) {
  SingleFlight<int> flight;
  int starts = 0;
  auto start = [&]() -> QCoro::Task<int> {
    const int n = ++starts;
    co_await sleepMs(20);
    co_return n * 10;
  };
  auto all = [&]() -> QCoro::Task<std::vector<int>> {
    auto a = flight.run(start);
    auto b = flight.run(start);
    auto c = flight.run(start);
    std::vector<int> out;
    out.push_back(co_await std::move(a));
    out.push_back(co_await std::move(b));
    out.push_back(co_await std::move(c));
    co_return out;
  };
  EXPECT_EQ(test::awaitTask(all()), (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(flight.running());
  EXPECT_EQ(test::awaitTask(flight.run(start)), 20);
  EXPECT_EQ(starts, 2);
}

TEST_F(AsyncFrameTest, SingleFlightGivesEveryWaiterTheSameError) {
  SingleFlight<void> flight;
  int starts = 0;
  auto start = [&]() -> QCoro::Task<> {
    ++starts;
    co_await sleepMs(5);
    throw std::runtime_error("refresh failed");
  };
  auto both = [&]() -> QCoro::Task<int> {
    auto a = flight.run(start);
    auto b = flight.run(start);
    int failures = 0;
    try {
      co_await std::move(a);
    } catch (const std::runtime_error&) {
      ++failures;
    }
    try {
      co_await std::move(b);
    } catch (const std::runtime_error&) {
      ++failures;
    }
    co_return failures;
  };
  EXPECT_EQ(test::awaitTask(both()), 2);
  EXPECT_EQ(starts, 1);
}
