#include "core/updates/update_service.h"

namespace tw {

UpdateService& UpdateService::instance() {
  static UpdateService service;
  return service;
}

QCoro::Task<> UpdateService::checkOnStart() { co_return; }

}  // namespace tw
