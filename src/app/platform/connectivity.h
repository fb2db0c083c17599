#pragma once
// Whether the computer has a network connection, and when that changes.

#include <QObject>

namespace tw {

class Connectivity : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kChannel = "tidewick/connectivity";
  using QObject::QObject;
  ~Connectivity() override = default;
  virtual bool isOnline() const = 0;

 Q_SIGNALS:
  void onlineChanged(bool online);
};

}  // namespace tw
