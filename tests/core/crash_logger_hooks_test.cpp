// Uncaught errors reach the crash log through the three error hooks: a
// detached task (zone), an event handler (toolkit) and a queued call
// (platform).

#include "crash_logger_fixture.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tw::test {
namespace {

class ThrowingWidget : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("key handler failed"); }
};

QCoro::Task<> failingTask() {
  co_await yieldToEventLoop();
  throw std::runtime_error("task failed after a pause");
}

class CrashLoggerHooksTest : public CrashLoggerTest {
 protected:
  void SetUp() override {
    logger = makeLogger();
    awaitTask(logger->init());
    ASSERT_TRUE(logger->isInitialised());
    logger->installErrorHooks();
  }

  // Waits for an entry that contains marker and returns the run file's text.
  QString waitForEntry(const QString& marker) {
    QString text;
    waitUntil([&]() {
      text = awaitTask(logger->readLog(runFile()));
      return text.contains(marker);
    });
    return text;
  }

  std::unique_ptr<CrashLogger> logger;
};

TEST_F(CrashLoggerHooksTest, EachOriginWritesItsEntryType) {
  ThrowingWidget widget;
  widget.setObjectName(QStringLiteral("throwingWidget"));
  widget.show();
  bool afterPlatformError = false;

  struct Case {
    const char* label;
    std::function<void()> trigger;
    QString expected;  // the entry's lines from Type to Stack
  };
  const std::vector<Case> cases = {
      {"guarded task", [] { runAndForget(failingTask()); },
       QStringLiteral("Type: ZoneError\nError: task failed after a pause\nStack:\n#0 ")},
      {"widget event",
       [&] {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
         QApplication::sendEvent(&widget, &press);
       },
       QStringLiteral("Type: PanecraftError\nLibrary: QtWidgets\nError: key handler failed\nStack:\n#0 ")},
      {"queued call",
       [&] {
         invokeGuarded(qApp, [] { throw std::runtime_error("queued call failed"); });
         invokeGuarded(qApp, [&] { afterPlatformError = true; });
       },
       QStringLiteral("Type: PlatformError\nError: queued call failed\nStack:\n#0 ")},
  };

  ConsoleCapture console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.trigger();
    const QString text = waitForEntry(c.expected);
    EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    EXPECT_EQ(text.count(c.expected.section(QLatin1Char('\n'), 0, 0)), 1) << "one entry per error";
  }

  EXPECT_TRUE(waitUntil([&] { return afterPlatformError; })) << "the program goes on after a platform error";
  // The toolkit error is also shown on the console as the toolkit's own report.
  EXPECT_TRUE(console.text().contains(QStringLiteral("Uncaught toolkit error: key handler failed")))
      << console.text().toStdString();
  EXPECT_FALSE(console.text().contains(QStringLiteral("Uncaught zone error")));
  EXPECT_FALSE(console.text().contains(QStringLiteral("Uncaught platform error")));

  const QString text = awaitTask(logger->readLog(runFile()));
  EXPECT_EQ(text.count(QStringLiteral("===== 2024-05-01T16:05:00.000Z =====\n")), 3);
}

TEST_F(CrashLoggerHooksTest, DestroyingTheLoggerResetsTheSinks) {
  logger.reset();
  ConsoleCapture console;
  ErrorHooks::reportZoneError(error("after the logger"), QStringLiteral("#0 f"));
  EXPECT_TRUE(console.text().contains(QStringLiteral("Uncaught zone error: after the logger")));
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A stack names the program's functions in their C++ spelling, not only as
// offsets into the library.
TEST(CrashLogStacks, FramesOfTheProgramAreNamedDemangled) {
  const QString stack = captureStack(0);
  EXPECT_TRUE(stack.startsWith(QStringLiteral("#0 "))) << stack.toStdString();
  EXPECT_TRUE(stack.contains(QStringLiteral("tw::captureStack(int)"))) << stack.toStdString();
  EXPECT_FALSE(stack.contains(QStringLiteral("_ZN2tw12captureStack"))) << stack.toStdString();
}

}  // namespace
}  // namespace tw::test
