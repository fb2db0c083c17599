#pragma once

#include <QObject>

namespace tw {

// Answers the application-level questions: the program ends when its last
// window closes.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(QObject* parent = nullptr);
  static bool shouldTerminateAfterLastWindowClosed() { return true; }
};

}  // namespace tw
