#pragma once
// What a start shows when another Tidewick already runs on the same
// documents folder and did not answer when asked to take this start's
// request: "Tidewick is already running", the folder, what to do, "Close".
// Two programs on one folder would overwrite each other's work, so this
// start ends without opening anything.

#include <QDialog>
#include <QString>

namespace tw {

class AlreadyRunningDialog : public QDialog {
  Q_OBJECT
 public:
  // Why the request was not taken: the running program listens and did not
  // answer, or nothing was asked: this start had no private folder to reach
  // it through, or the running program listens for no later starts (it had
  // no usable private runtime folder).
  enum class Why { NoAnswer, NoHandOver };

  explicit AlreadyRunningDialog(const QString& documentsFolder, Why why = Why::NoAnswer, QWidget* parent = nullptr);

  static QString title() { return QStringLiteral("Tidewick is already running"); }
  // The sentence above the folder and the advice below it.
  static QString lead(Why why = Why::NoAnswer) {
    return why == Why::NoAnswer
               ? QStringLiteral("Another Tidewick is working on this documents folder and did not answer:")
               : QStringLiteral("Another Tidewick is working on this documents folder:");
  }
  static QString advice(Why why = Why::NoAnswer) {
    return why == Why::NoAnswer
               ? QStringLiteral(
                     "Only one Tidewick can use a documents folder at a time. Switch to its window. If it does not "
                     "respond, close it and start Tidewick again.")
               : QStringLiteral("Only one Tidewick can use a documents folder at a time. Switch to its window.");
  }
  // The whole text on lines of their own (also printed to the console).
  static QString text(const QString& documentsFolder, Why why = Why::NoAnswer);
};

}  // namespace tw
