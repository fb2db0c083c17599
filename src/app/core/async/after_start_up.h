#pragma once
// Work the start does not wait for. Start-up finishes once the window has
// drawn the first page after the splash (the hub, or a page opened over it at
// start); work queued here runs then, on the event loop, so it never holds up
// the first screen. Work queued after that runs on the next event loop turn.
// The user-interface thread only.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tw {

class AfterStartUp {
 public:
  AfterStartUp() = default;
  AfterStartUp(const AfterStartUp&) = delete;
  AfterStartUp& operator=(const AfterStartUp&) = delete;

  // The program's own, finished by start-up.
  static AfterStartUp& instance();

  // Runs work once start-up has finished, in the order queued; not at all
  // when context is gone by then.
  void queue(QObject* context, std::function<void()> work);

  // Start-up has finished: the queued work runs, each on an event loop turn
  // after this call (so after whatever this turn has already queued, such as
  // the flush of the frame just drawn). Later calls do nothing.
  void finish();
  bool isFinished() const { return finished_; }

 private:
  struct Item {
    QPointer<QObject> context;
    std::function<void()> work;
  };
  static void post(const Item& item);

  bool finished_ = false;
  QList<Item> queued_;
};

}  // namespace tw
