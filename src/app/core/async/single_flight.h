#pragma once
// One running operation that several callers await together.
//
// run(start) begins start() when nothing is in flight; while it runs, every
// further run() awaits the same outcome (value or exception) without starting
// another. Once it has finished, the next run() starts a new one. Waiters are
// resumed through the event loop, never inline, so a finishing operation does
// not re-enter its callers.

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tw {

template <typename T>
class SingleFlight {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  struct Flight {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Holds a plain pointer: the awaiting frame keeps the flight alive. (GCC 12
  // destroys a temporary inside a co_await expression twice, so the awaiter is
  // a named local and owns nothing.)
  struct Awaiter {
    Flight* flight;
    bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };

 public:
  SingleFlight() : slot_(std::make_shared<std::shared_ptr<Flight>>()) {}
  SingleFlight(const SingleFlight&) = delete;
  SingleFlight& operator=(const SingleFlight&) = delete;

  bool running() const { return static_cast<bool>(*slot_); }

  QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
    std::shared_ptr<Flight> flight = *slot_;
    if (!flight) {
      flight = std::make_shared<Flight>();
      *slot_ = flight;
      drive(slot_, flight, start());
    }
    Awaiter awaiter{flight.get()};
    co_await awaiter;
    if (flight->error) std::rethrow_exception(flight->error);
    // A copy for each waiter: QCoro's return_value moves from a non-const
    // lvalue, which would empty the value the other waiters still read.
    if constexpr (!std::is_void_v<T>) co_return T(*flight->value);
  }

 private:
  static QCoro::Task<> drive(std::shared_ptr<std::shared_ptr<Flight>> slot, std::shared_ptr<Flight> flight,
                             QCoro::Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        flight->value.emplace();
      } else {
        flight->value.emplace(co_await std::move(task));
      }
    } catch (...) {
      flight->error = std::current_exception();
    }
    flight->done = true;
    if (*slot == flight) slot->reset();
    auto waiters = std::move(flight->waiters);
    for (auto h : waiters) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
    }
  }

  std::shared_ptr<std::shared_ptr<Flight>> slot_;
};

}  // namespace tw
