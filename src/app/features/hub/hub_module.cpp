#include "features/hub/hub_module.h"

#include "app/placeholder_screen.h"
#include "core/modules/module_registry.h"

namespace tw {

HubModuleSource registeredHubModules(const ModuleRegistry* registry) {
  return [registry]() {
    const ModuleRegistry& source = registry ? *registry : ModuleRegistry::instance();
    QList<HubModule> modules;
    for (const ModuleManifest& manifest : source.manifests()) {
      ModuleManifest::HomeBuilder home = manifest.homeBuilder;
      const QString title = manifest.title, route = manifest.route;
      // A module whose home screen is not part of the program yet opens a
      // placeholder under its route.
      ScreenBuilder builder = [home, title, route](const RouteContext&) -> QWidget* {
        QWidget* screen = home ? home(nullptr) : nullptr;
        return screen ? screen : new PlaceholderScreen(title, route);
      };
      modules << HubModule{manifest.id,    manifest.title,     manifest.icon,
                           manifest.route, std::move(builder), manifest.badgeLoader};
    }
    return modules;
  };
}

}  // namespace tw
