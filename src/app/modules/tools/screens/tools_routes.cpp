#include "modules/tools/screens/tools_routes.h"

#include "modules/tools/screens/tools_home_screen.h"

namespace tw {

QWidget* buildToolsHome(const RouteContext&) { return new ToolsHomeScreen; }

}  // namespace tw
