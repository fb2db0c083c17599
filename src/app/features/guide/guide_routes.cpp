#include "features/guide/guide_routes.h"

#include "core/guide/module_guide.h"
#include "features/guide/guide_screen.h"
#include "shell/navigator.h"
#include "shell/route_argument.h"

namespace tw {

void addGuideRoutes(RouteTable& table) {
  table.add(
      routes::kGuide, [](const RouteContext& ctx) { return new GuideScreen(routeArgument<ModuleGuide>(ctx)); },
      RouteArguments::Required);
}

}  // namespace tw
