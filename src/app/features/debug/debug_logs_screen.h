#pragma once
// Diagnostics, route "/debug/logs": the program's and the database's
// version, and the crash log files with view, copy and delete. Reached from
// the coil inspection home (five quick taps on its version line).

#include "core/logging/crash_logger.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tw {

class DebugLogsController;
class ProgressCircle;
class ScreenFrame;

// One log file: name (cut with an ellipsis), size, "Updated ..." and the
// View, Copy and Delete buttons.
class LogFileCard : public QFrame {
  Q_OBJECT
 public:
  explicit LogFileCard(const LogFileEntry& entry, QWidget* parent = nullptr);
  const QString& fileName() const { return name_; }
  QPushButton* viewButton() const { return view_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* deleteButton() const { return delete_; }

 private:
  QString name_;
  QPushButton* view_;
  QPushButton* copy_;
  QPushButton* delete_;
};

// The whole text of one log file, selectable, in a monospace type.
class LogViewPage : public QWidget {
  Q_OBJECT
 public:
  LogViewPage(const QString& name, const QString& text, QWidget* parent = nullptr);
};

class DebugLogsScreen : public QWidget {
  Q_OBJECT
 public:
  // logger null: the program's crash logger. The first load starts once the
  // screen is up, so the progress page is always drawn first.
  explicit DebugLogsScreen(CrashLogger* logger = nullptr, QWidget* parent = nullptr);

  DebugLogsController* controller() const { return controller_; }
  bool isLoading() const;
  const QList<LogFileEntry>& logs() const;
  QList<LogFileCard*> cards() const;

  // The screen's actions, as its buttons run them.
  QCoro::Task<> load();
  QCoro::Task<> viewLog(QString name);
  QCoro::Task<> copyLog(QString name);
  QCoro::Task<> deleteLog(QString name);
  QCoro::Task<> deleteAllLogs();

 Q_SIGNALS:
  // After every completed load (tests wait for it).
  void loaded();

 private:
  void render();

  DebugLogsController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  ProgressCircle* loadingCircle_;
  QScrollArea* scroll_;
};

}  // namespace tw
