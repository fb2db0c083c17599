#include "shell/guarded_application.h"

#include "core/async/error_hooks.h"

namespace tw {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ErrorHooks::reportToolkitError(std::current_exception(), captureStack());
    return false;
  }
}

}  // namespace tw
