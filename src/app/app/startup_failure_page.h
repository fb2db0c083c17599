#pragma once
// What the window shows when start-up ended on an error: a plain page saying
// that Tidewick could not start, why in plain words where the program knows
// (a database file that could not be opened), the error's own sentence, where
// the crash log was written, and "Quit", which closes the window; the program
// then ends with a failure status (programExitStatus in main_desktop.h). A
// window left blank could not be told from a hang.

#include <QString>
#include <QWidget>

class QMainWindow;

namespace tw {

class StartupFailurePage : public QWidget {
  Q_OBJECT
 public:
  // logPath empty: no crash log file was written (the entry went to the
  // console). reason empty: the error's sentence is all there is to say.
  StartupFailurePage(const QString& error, const QString& logPath, const QString& reason = {},
                     QWidget* parent = nullptr);

  // Makes a new page the window's central widget.
  static StartupFailurePage* show(QMainWindow* window, const QString& error, const QString& logPath,
                                  const QString& reason = {});

  // "The database file at <path> could not be opened."
  static QString databaseReason(const QString& path);
};

}  // namespace tw
