#include "modules/tools/tools_manifest.h"

namespace tw {

ModuleManifest toolsManifest() {
  ModuleManifest m;
  m.id = QStringLiteral("tools");
  m.title = QStringLiteral("Tools");
  m.icon = QStringLiteral("calculate_outlined");
  // The shell supplies the home screen until the tools screens exist.
  m.homeBuilder = [](QWidget*) -> QWidget* { return nullptr; };
  m.route = QStringLiteral("/tools");
  return m;
}

}  // namespace tw
