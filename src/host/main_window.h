#pragma once

#include <QMainWindow>

#include <memory>

namespace tw {

// The program's one window. The application library fills and places it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

 Q_SIGNALS:
  // Another client destroyed the window on the X server (XDestroyWindow, as
  // "xdotool windowclose" does): there is no window left to show or close,
  // and nothing can be asked.
  void destroyedFromOutside();

 private:
  class DestroyWatch;
  std::unique_ptr<DestroyWatch> destroyWatch_;
};

}  // namespace tw
