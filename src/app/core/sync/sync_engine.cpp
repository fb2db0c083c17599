#include "core/sync/sync_engine.h"

namespace tw {

SyncEngine& SyncEngine::instance() {
  static SyncEngine engine;
  return engine;
}

QCoro::Task<> SyncEngine::start() {
  started_ = true;
  co_return;
}

}  // namespace tw
