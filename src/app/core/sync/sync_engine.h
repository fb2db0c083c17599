#pragma once
// The cloud sync engine. Start-up awaits start() once the database is open.
// Until cloud sync is part of the program, starting completes at once.

#include <qcoro/qcorotask.h>

namespace tw {

class SyncEngine {
 public:
  static SyncEngine& instance();

  QCoro::Task<> start();
};

}  // namespace tw
