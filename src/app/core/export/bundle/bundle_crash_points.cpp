#include "core/export/bundle/bundle_crash_points.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tw {

void bundleCrashPoint(const char* step) {
  const char* wanted = std::getenv(kCrashAtVariable);
  if (wanted != nullptr && std::strcmp(wanted, step) == 0) std::raise(SIGKILL);
}

}  // namespace tw
