#pragma once
// Runs heavy work (zipping, unzipping, parsing large JSON, filling and
// writing reports) on the QtConcurrent thread pool and resumes the awaiting
// coroutine on the application's thread afterwards. Exceptions thrown by the
// work reach the awaiting coroutine unchanged.
//
// The work must not touch objects of the user-interface thread: it gets copies
// and shared handles only. What it captures is destroyed on the worker, so a
// capture holding the last reference to something slow to free (a folder of
// temporary files, say) frees it there.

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

namespace tw::off_thread_detail {

// The work and what came of it. The awaiter holds no more than a handle to
// this: the compiler may copy an awaiter, and a copy holding the work would
// keep its captures alive on the application's thread.
template <typename R>
struct OffThreadState {
  std::function<R()> work;
  std::conditional_t<std::is_void_v<R>, std::optional<bool>, std::optional<R>> value;
  std::exception_ptr error;

  // Runs the work and then drops it, with its captures, on this thread.
  void run() {
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        value = true;
      } else {
        value.emplace(work());
      }
    } catch (...) {
      error = std::current_exception();
    }
    work = nullptr;
  }
};

// Awaited as a named local (never as a braced temporary inside co_await).
template <typename R>
class OffThreadAwaiter {
 public:
  explicit OffThreadAwaiter(std::function<R()> work) : state_(std::make_shared<OffThreadState<R>>()) {
    state_->work = std::move(work);
  }

  bool await_ready() {
    // Without an application there is no loop to resume on: run in place.
    if (QCoreApplication::instance() != nullptr) return false;
    state_->run();
    return true;
  }

  void await_suspend(std::coroutine_handle<> waiting) {
    auto state = state_;
    QPointer<QObject> home = QCoreApplication::instance();
    auto future = QtConcurrent::run([state, waiting, home]() {
      state->run();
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
};

}  // namespace tw::off_thread_detail

namespace tw {

// Runs work() on the thread pool; gives its result or rethrows its exception.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThread(F work) {
  using R = std::invoke_result_t<F>;
  off_thread_detail::OffThreadAwaiter<R> awaiter{std::function<R()>(std::move(work))};
  if constexpr (std::is_void_v<R>) {
    co_await awaiter;
  } else {
    co_return co_await awaiter;
  }
}

}  // namespace tw
