#include "features/hub/hub_module.h"

#include "app/placeholder_screen.h"
#include "core/modules/module_registry.h"

namespace tw {

HubModuleSource registeredHubModules(const ModuleRegistry* registry) {
  return [registry]() {
    const ModuleRegistry& source = registry ? *registry : ModuleRegistry::instance();
    QList<HubModule> modules;
    for (const ModuleManifest& manifest : source.manifests()) {
      // The description's own builder, the one its named home route uses; a
      // description without one opens a placeholder under its route.
      ScreenBuilder builder =
          manifest.homeBuilder ? manifest.homeBuilder : placeholderBuilder(manifest.title, manifest.route);
      modules << HubModule{manifest.id,    manifest.title,     manifest.icon,
                           manifest.route, std::move(builder), manifest.badgeLoader};
    }
    return modules;
  };
}

}  // namespace tw
