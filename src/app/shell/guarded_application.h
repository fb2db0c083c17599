#pragma once
// The QApplication of the program and of the widget tests. An exception that
// escapes an event handler (building, laying out or drawing a screen) is
// caught here and handed to the toolkit error sink instead of ending the
// program.

#include <QApplication>

namespace tw {

class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tw
