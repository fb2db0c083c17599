#pragma once
// The crash log viewer's state without widgets: the log files (newest
// first), the program's version text, the loading flag, and the file actions.
// The screen asks the questions and shows the notices; the controller does
// the work and tells what to say.

#include "core/logging/crash_logger.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>

namespace tw {

class DebugLogsController : public QObject {
  Q_OBJECT
 public:
  // logger null: the program's crash logger.
  explicit DebugLogsController(CrashLogger* logger = nullptr, QObject* parent = nullptr);

  bool isLoading() const { return loading_; }
  const QList<LogFileEntry>& logs() const { return logs_; }
  // The program's version and build ("loading..." until the first load).
  const QString& versionText() const { return versionText_; }

  // Lists the log files and reads the version; then changed() and loaded().
  QCoro::Task<> load();
  // The whole text of one log file.
  QCoro::Task<QString> readLog(QString name);
  // Puts the file's text on the clipboard; the notice to show. A failure is
  // recorded in the crash log and named in the notice.
  QCoro::Task<QString> copyLog(QString name);
  // Delete, then load again.
  QCoro::Task<> deleteLog(QString name);
  QCoro::Task<> deleteAllLogs();

 Q_SIGNALS:
  void changed();
  // After every completed load.
  void loaded();

 private:
  CrashLogger* logger_;
  QList<LogFileEntry> logs_;
  bool loading_ = true;
  QString versionText_ = QStringLiteral("loading...");
};

}  // namespace tw
