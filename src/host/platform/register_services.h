#pragma once

class QMainWindow;

namespace tw {
// Registers the Linux implementations of the native services.
void registerLinuxServices(QMainWindow* window);
}  // namespace tw
