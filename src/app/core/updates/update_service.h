#pragma once
// The check for a newer version of the program. Start-up runs checkOnStart
// once after the first frame without waiting for it. Until the update check
// is part of the program it does nothing.

#include <qcoro/qcorotask.h>

namespace tw {

class UpdateService {
 public:
  static UpdateService& instance();

  // Never throws.
  QCoro::Task<> checkOnStart();
};

}  // namespace tw
