#include "core/utils/startup_marker.h"

#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::startup {
namespace {

long long nowNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Where the counting starts and on which clock.
struct Origin {
  clockid_t clock = CLOCK_MONOTONIC;
  long long startNs = 0;
};

// The process's start as the kernel records it: field 22 of /proc/self/stat,
// in clock ticks since boot.
long long kernelStartBoottimeNs() {
  std::FILE* file = std::fopen("/proc/self/stat", "re");
  if (!file) return 0;
  char buffer[1024] = {};
  const size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[size] = '\0';
  // The command name (field 2) may hold blanks; the fields after it follow
  // its closing parenthesis.
  const char* p = std::strrchr(buffer, ')');
  if (!p) return 0;
  ++p;
  for (int field = 3; field < 22 && *p; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  const long long ticks = std::strtoll(p, nullptr, 10);
  const long perSecond = sysconf(_SC_CLK_TCK);
  return perSecond > 0 ? ticks * (1'000'000'000LL / perSecond) : 0;
}

const char* variable() { return std::getenv("TIDEWICK_STARTUP_MARKER"); }

Origin origin() {
  static const Origin value = [] {
    const char* text = variable();
    const long long given = text ? std::strtoll(text, nullptr, 10) : 0;
    // A launcher's clock reading is far above any small switch value.
    if (given > 1'000'000) return Origin{CLOCK_MONOTONIC, given};
    return Origin{CLOCK_BOOTTIME, kernelStartBoottimeNs()};
  }();
  return value;
}

}  // namespace

bool markersEnabled() {
  static const bool enabled = [] {
    const char* text = variable();
    return text && *text && std::strcmp(text, "0") != 0;
  }();
  return enabled;
}

void mark(const char* name) {
  if (!markersEnabled()) return;
  const Origin from = origin();
  const long long monotonic = nowNs(CLOCK_MONOTONIC);
  const long long now = from.clock == CLOCK_MONOTONIC ? monotonic : nowNs(from.clock);
  std::fprintf(stderr, "tidewick-startup: %s %.1f ms monotonic_ns=%lld cpu_ms=%.1f\n", name,
               static_cast<double>(now - from.startNs) / 1e6, monotonic,
               static_cast<double>(nowNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e6);
  std::fflush(stderr);
}

}  // namespace tw::startup
