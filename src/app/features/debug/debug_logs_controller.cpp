#include "features/debug/debug_logs_controller.h"

#include "core/async/error_hooks.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"

#include <QPointer>

namespace tw {

DebugLogsController::DebugLogsController(CrashLogger* logger, QObject* parent)
    : QObject(parent), logger_(logger ? logger : &CrashLogger::instance()) {}

QCoro::Task<> DebugLogsController::load() {
  QPointer<DebugLogsController> self(this);
  CrashLogger* logger = logger_;
  QList<LogFileEntry> logs = co_await logger->listLogs();
  const QString version = platform<PackageInfo>().versionPlusBuild();
  if (!self) co_return;
  logs_ = std::move(logs);
  versionText_ = version;
  loading_ = false;
  Q_EMIT changed();
  Q_EMIT loaded();
}

QCoro::Task<QString> DebugLogsController::readLog(QString name) {
  CrashLogger* logger = logger_;
  co_return co_await logger->readLog(name);
}

QCoro::Task<QString> DebugLogsController::copyLog(QString name) {
  CrashLogger* logger = logger_;
  std::exception_ptr failure;
  try {
    const QString text = co_await logger->readLog(name);
    platform<Clipboard>().setText(text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logger->recordHandledException(failure, captureStack(), QStringLiteral("Copy log failed for ") + name);
    co_return QStringLiteral("Could not copy log: ") + describeException(failure);
  }
  co_return QStringLiteral("Log copied — paste into email or message");
}

QCoro::Task<> DebugLogsController::deleteLog(QString name) {
  QPointer<DebugLogsController> self(this);
  CrashLogger* logger = logger_;
  co_await logger->deleteLog(name);
  if (!self) co_return;
  co_await self->load();
}

QCoro::Task<> DebugLogsController::deleteAllLogs() {
  QPointer<DebugLogsController> self(this);
  CrashLogger* logger = logger_;
  co_await logger->deleteAllLogs();
  if (!self) co_return;
  co_await self->load();
}

}  // namespace tw
