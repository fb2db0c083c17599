#pragma once
// The main window's size, place, title and visibility.

#include <qcoro/qcorotask.h>
#include <QRect>
#include <QSize>
#include <QString>

namespace tw {

class WindowControl {
 public:
  static constexpr const char* kChannel = "tidewick/window_manager";
  virtual ~WindowControl() = default;

  virtual QCoro::Task<> ensureInitialized() = 0;
  virtual void setSize(QSize size) = 0;
  virtual void setMinimumSize(QSize size) = 0;
  virtual void setGeometry(QRect frame) = 0;
  virtual void setTitle(const QString& title) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual QRect geometry() const = 0;
  virtual QString title() const = 0;
  virtual bool isVisible() const = 0;
};

}  // namespace tw
