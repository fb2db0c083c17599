#include "core/sync/sync_engine.h"

namespace tw {

SyncEngine& SyncEngine::instance() {
  static SyncEngine engine;
  return engine;
}

QCoro::Task<> SyncEngine::start() { co_return; }

}  // namespace tw
