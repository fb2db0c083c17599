#pragma once
// Shared surroundings of the crash logger tests: a logger on the test's own
// documents folder with a pinned clock, helpers to lay out and read the logs
// folder, and a capture of console output.

#include "core/logging/crash_logger.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtGlobal>

#include <memory>

namespace tw::test {

// Collects everything printed through qDebug/qInfo/qWarning while alive.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    current() = this;
    previous_ = qInstallMessageHandler(&ConsoleCapture::handle);
  }
  ~ConsoleCapture() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  QString text() const {
    QMutexLocker lock(&mutex_);
    return text_;
  }

 private:
  static ConsoleCapture*& current() {
    static ConsoleCapture* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (ConsoleCapture* self = current()) {
      QMutexLocker lock(&self->mutex_);
      self->text_ += message + QLatin1Char('\n');
    }
  }

  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  QString text_;
};

class CrashLoggerTest : public TidewickTest {
 protected:
  // 2024-05-01T16:05:00.000Z
  static constexpr long long kRunStartMs = 1714579500000;

  CrashLoggerTest() : clock(std::make_shared<FakeClock>(TimePoint(std::chrono::milliseconds(kRunStartMs)))) {}

  std::unique_ptr<CrashLogger> makeLogger(const QString& logsDir = {}) {
    return std::make_unique<CrashLogger>(logsDir.isEmpty() ? logsPath() : logsDir, clock);
  }

  QString logsPath() const { return env.path(QStringLiteral("logs")); }
  QString logFile(const QString& name) const { return logsPath() + QLatin1Char('/') + name; }
  static QString runFile(int part = 1) {
    return QStringLiteral("crash_%1%2.log")
        .arg(kRunStartMs)
        .arg(part > 1 ? QStringLiteral("_%1").arg(part) : QString());
  }

  // A file of the logs folder with the given bytes.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(logsPath());
    QFile file(logFile(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QStringList entriesOfLogsFolder() const {
    return QDir(logsPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  }

  QByteArray fileBytes(const QString& name) const {
    QFile file(logFile(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // Waits until the logger's writer has handled everything queued so far.
  static void settle(CrashLogger& logger) { awaitTask(logger.listLogs()); }

  static std::exception_ptr error(const char* message) { return std::make_exception_ptr(std::runtime_error(message)); }

  std::shared_ptr<FakeClock> clock;
};

}  // namespace tw::test
