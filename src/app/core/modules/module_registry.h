#pragma once
// The module descriptions registered at start-up, in registration order. The
// hub lists them; the bundle code asks for the codec of a job's cargo type.

#include "core/modules/module_manifest.h"

#include <memory>
#include <vector>

namespace tw {

class AppDatabase;

// A snapshot of the registered descriptions that cannot be changed.
class ManifestList {
 public:
  ManifestList() : items_(std::make_shared<const std::vector<ModuleManifest>>()) {}
  explicit ManifestList(std::vector<ModuleManifest> items)
      : items_(std::make_shared<const std::vector<ModuleManifest>>(std::move(items))) {}

  size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  const ModuleManifest& operator[](size_t index) const { return (*items_)[index]; }
  const ModuleManifest& at(size_t index) const { return items_->at(index); }
  std::vector<ModuleManifest>::const_iterator begin() const { return items_->cbegin(); }
  std::vector<ModuleManifest>::const_iterator end() const { return items_->cend(); }

 private:
  std::shared_ptr<const std::vector<ModuleManifest>> items_;
};

class ModuleRegistry {
 public:
  ModuleRegistry() = default;
  ModuleRegistry(const ModuleRegistry&) = delete;
  ModuleRegistry& operator=(const ModuleRegistry&) = delete;

  // The program-wide registry, filled by start-up.
  static ModuleRegistry& instance();

  // Appends the description unless one with the same id is registered (the
  // first registration of an id wins). Gives whether it was kept.
  bool registerManifest(ModuleManifest manifest);

  // The descriptions in registration order; later registrations do not change
  // a list already handed out.
  ManifestList manifests() const { return ManifestList(manifests_); }

  // The codec of the first description (in registration order) whose codec
  // handles exactly this cargo type; null when none does. The match is on the
  // codec's cargo type, never on the description's id.
  std::shared_ptr<const JobBundleCodec> codecFor(const QString& cargoType) const;

 private:
  std::vector<ModuleManifest> manifests_;
};

// Start-up's registration of one description: the registry keeps it unless
// its id is taken, and its database module (if any) joins the database's
// module list either way.
void registerModuleDescription(const ModuleManifest& manifest, ModuleRegistry& registry, AppDatabase& database);

}  // namespace tw
