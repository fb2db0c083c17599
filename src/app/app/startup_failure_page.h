#pragma once
// What the window shows when start-up ended on an error: a plain page saying
// that Tidewick could not start, the error's sentence, where the crash log
// was written, and "Quit". A window left blank could not be told from a hang.

#include <QString>
#include <QWidget>

class QMainWindow;

namespace tw {

class StartupFailurePage : public QWidget {
  Q_OBJECT
 public:
  // logPath empty: no crash log file was written (the entry went to the
  // console).
  StartupFailurePage(const QString& error, const QString& logPath, QWidget* parent = nullptr);

  // Makes a new page the window's central widget.
  static StartupFailurePage* show(QMainWindow* window, const QString& error, const QString& logPath);
};

}  // namespace tw
