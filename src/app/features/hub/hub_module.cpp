#include "features/hub/hub_module.h"

namespace tw {

HubModuleSource registeredHubModules(const ModuleRegistry* /*registry*/) {
  return []() { return QList<HubModule>(); };
}

}  // namespace tw
