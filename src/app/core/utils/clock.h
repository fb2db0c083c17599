#pragma once
// The program's notion of "now". Services take a Clock so tests can pin time.

#include <chrono>
#include <memory>

namespace tw {

using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;

  // The wall clock.
  static std::shared_ptr<Clock> system();
  // The clock services use when none is injected; tests may replace it.
  static std::shared_ptr<Clock> current();
  static void setCurrent(std::shared_ptr<Clock> clock);  // null restores the wall clock
};

// Milliseconds since the epoch of Clock::current().
long long nowMs();

}  // namespace tw
