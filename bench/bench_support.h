#pragma once
// Helpers the benchmark programs share: running a task on the event loop, and
// the process's peak resident memory around an operation.

#include <qcoro/qcorotask.h>
#include <QEventLoop>

#include <exception>
#include <fstream>
#include <optional>
#include <string>

namespace tw::bench {

// Runs the event loop until the task is done; rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
  std::exception_ptr error;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        result.emplace(0);
      } else {
        result.emplace(co_await std::move(t));
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto running = runner(std::move(task));
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  }
  return 0;
}

// Resets the peak (VmHWM) to the current resident size and answers it.
inline long long resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS");
}

// How far the peak rose above the baseline, in MiB.
inline double peakGrowthMb(long long baselineKb) {
  return static_cast<double>(statusKb("VmHWM") - baselineKb) / 1024.0;
}

}  // namespace tw::bench
