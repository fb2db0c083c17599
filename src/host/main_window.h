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
  // and nothing can be asked. Also sent for a dialog of the program destroyed
  // that way which Escape does not close (a progress); any other dialog is
  // answered as its Escape would answer it.
  void destroyedFromOutside();

 private:
  class DestroyWatch;
  std::unique_ptr<DestroyWatch> destroyWatch_;
};

}  // namespace tw
