#include "core/utils/clock.h"

#include <mutex>

namespace tw {
namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  }
};

std::mutex g_mutex;
std::shared_ptr<Clock> g_current;

}  // namespace

std::shared_ptr<Clock> Clock::system() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

std::shared_ptr<Clock> Clock::current() {
  std::lock_guard lock(g_mutex);
  return g_current ? g_current : system();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(g_mutex);
  g_current = std::move(clock);
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current()->now().time_since_epoch()).count();
}

}  // namespace tw
