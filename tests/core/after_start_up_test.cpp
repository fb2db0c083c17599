// Work queued for after start-up: held until start-up finishes, then run in
// the order queued on later turns of the event loop, never for a context
// that is gone; work queued afterwards runs on the next turn.

#include "core/async/after_start_up.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace tw::test {
namespace {

class AfterStartUpTest : public TidewickTest {
 protected:
  AfterStartUp queue;
  QStringList ran;
  std::function<void()> record(const QString& name) {
    return [this, name]() { ran << name; };
  }
};

TEST_F(AfterStartUpTest, QueuedWorkWaitsForTheFinishAndThenRunsInOrderOnLaterTurns) {
  QObject context;
  queue.queue(&context, record(QStringLiteral("first")));
  queue.queue(&context, record(QStringLiteral("second")));
  processEvents(5);
  EXPECT_TRUE(ran.isEmpty()) << "nothing runs before start-up has finished";

  queue.finish();
  EXPECT_TRUE(queue.isFinished());
  EXPECT_TRUE(ran.isEmpty()) << "not inside finish(): after what this turn already queued";
  processEvents(3);
  EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

  queue.finish();
  processEvents(3);
  EXPECT_EQ(ran.size(), 2) << "a second finish runs nothing again";

  queue.queue(&context, record(QStringLiteral("late")));
  EXPECT_EQ(ran.size(), 2);
  processEvents(3);
  EXPECT_EQ(ran.last(), QStringLiteral("late")) << "queued after the finish: the next turn";
}

TEST_F(AfterStartUpTest, WorkOfAContextThatIsGoneDoesNotRun) {
  auto gone = std::make_unique<QObject>();
  QObject kept;
  queue.queue(gone.get(), record(QStringLiteral("gone before the finish")));
  queue.queue(&kept, record(QStringLiteral("kept")));
  gone.reset();
  queue.finish();

  auto goneMeanwhile = std::make_unique<QObject>();
  queue.queue(goneMeanwhile.get(), record(QStringLiteral("gone before its turn")));
  goneMeanwhile.reset();
  processEvents(3);
  EXPECT_EQ(ran, QStringList{QStringLiteral("kept")});
}

}  // namespace
}  // namespace tw::test
