#include "modules/tools/tools_manifest.h"

#include "modules/tools/screens/tools_routes.h"

namespace tw {

ModuleManifest toolsManifest() {
  ModuleManifest m;
  m.id = QStringLiteral("tools");
  m.title = QStringLiteral("Tools");
  m.icon = QStringLiteral("calculate_outlined");
  m.homeBuilder = buildToolsHome;
  m.route = routes::kTools;
  return m;
}

}  // namespace tw
