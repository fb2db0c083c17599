#include "core/modules/module_registry.h"

#include "core/database/app_database.h"

#include <algorithm>

namespace tw {

ModuleRegistry& ModuleRegistry::instance() {
  static ModuleRegistry registry;
  return registry;
}

bool ModuleRegistry::registerManifest(ModuleManifest manifest) {
  const bool taken =
      std::any_of(manifests_.begin(), manifests_.end(), [&](const ModuleManifest& m) { return m.id == manifest.id; });
  if (taken) return false;
  manifests_.push_back(std::move(manifest));
  return true;
}

std::shared_ptr<const JobBundleCodec> ModuleRegistry::codecFor(const QString& cargoType) const {
  for (const ModuleManifest& manifest : manifests_) {
    if (manifest.bundleCodec && manifest.bundleCodec->cargoType() == cargoType) return manifest.bundleCodec;
  }
  return nullptr;
}

void registerModuleDescription(const ModuleManifest& manifest, ModuleRegistry& registry, AppDatabase& database) {
  registry.registerManifest(manifest);
  if (manifest.databaseModule) database.registerModule(manifest.databaseModule);
}

}  // namespace tw
