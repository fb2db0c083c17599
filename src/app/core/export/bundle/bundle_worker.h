#pragma once
// Runs heavy bundle work (zipping, unzipping, parsing large JSON) on the
// QtConcurrent thread pool and resumes the awaiting coroutine on the
// application's thread afterwards. Exceptions thrown by the work reach the
// awaiting coroutine unchanged.
//
// The work must not touch objects of the user-interface thread: it gets copies
// and shared handles only.

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tw::bundle_detail {

template <typename R>
struct OffThreadState {
  std::conditional_t<std::is_void_v<R>, std::optional<bool>, std::optional<R>> value;
  std::exception_ptr error;
};

template <typename R>
void runInto(OffThreadState<R>& state, const std::function<R()>& work) {
  try {
    if constexpr (std::is_void_v<R>) {
      work();
      state.value = true;
    } else {
      state.value.emplace(work());
    }
  } catch (...) {
    state.error = std::current_exception();
  }
}

// Awaited as a named local (never as a braced temporary inside co_await).
template <typename R>
class OffThreadAwaiter {
 public:
  explicit OffThreadAwaiter(std::function<R()> work)
      : state_(std::make_shared<OffThreadState<R>>()), work_(std::move(work)) {}

  bool await_ready() {
    // Without an application there is no loop to resume on: run in place.
    if (QCoreApplication::instance() != nullptr) return false;
    runInto<R>(*state_, work_);
    return true;
  }

  void await_suspend(std::coroutine_handle<> waiting) {
    auto state = state_;
    auto work = std::move(work_);
    QPointer<QObject> home = QCoreApplication::instance();
    auto future = QtConcurrent::run([state, work, waiting, home]() {
      runInto<R>(*state, work);
      // Resumed on the application's thread; after the application has gone
      // there is nobody left to resume.
      if (QObject* target = home.data()) {
        QMetaObject::invokeMethod(
            target, [waiting]() { waiting.resume(); }, Qt::QueuedConnection);
      }
    });
    Q_UNUSED(future);
  }

  R await_resume() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<R>) return std::move(*state_->value);
  }

 private:
  std::shared_ptr<OffThreadState<R>> state_;
  std::function<R()> work_;
};

}  // namespace tw::bundle_detail

namespace tw {

// Runs work() on the thread pool; gives its result or rethrows its exception.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThread(F work) {
  using R = std::invoke_result_t<F>;
  bundle_detail::OffThreadAwaiter<R> awaiter{std::function<R()>(std::move(work))};
  if constexpr (std::is_void_v<R>) {
    co_await awaiter;
  } else {
    co_return co_await awaiter;
  }
}

}  // namespace tw
