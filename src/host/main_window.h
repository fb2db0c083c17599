#pragma once

#include <QMainWindow>

namespace tw {

// The program's one window. The application library fills and places it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace tw
