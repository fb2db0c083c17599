#include "features/debug/debug_routes.h"

#include "features/debug/debug_logs_screen.h"
#include "shell/navigator.h"

namespace tw {

void addDebugRoutes(RouteTable& table) {
  table.add(routes::kDebugLogs, [](const RouteContext&) { return new DebugLogsScreen; });
}

}  // namespace tw
