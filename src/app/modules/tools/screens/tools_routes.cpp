#include "modules/tools/screens/tools_routes.h"

#include "app/placeholder_screen.h"

namespace tw {

QWidget* buildToolsHome(const RouteContext&) { return new PlaceholderScreen(QStringLiteral("Tools"), routes::kTools); }

}  // namespace tw
