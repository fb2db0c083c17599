#include "main_window.h"

namespace tw {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { setObjectName(QStringLiteral("mainWindow")); }

}  // namespace tw
