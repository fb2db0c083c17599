#include "main_desktop.h"

#include "core/async/tasks.h"
#include "platform/platform_registry.h"
#include "platform/window_control.h"

#include <QMainWindow>

namespace tw {
namespace {

QCoro::Task<> startUp(AppHost host) {
  auto& window = platform<WindowControl>();
  co_await window.ensureInitialized();
  window.setSize(QSize(1280, 820));
  window.setMinimumSize(QSize(1000, 700));
  window.setTitle(QStringLiteral("Tidewick"));
  window.show();
  window.focus();
  co_return;
}

}  // namespace

void appMain(AppHost host) { runAndForget(startUp(host)); }

}  // namespace tw
