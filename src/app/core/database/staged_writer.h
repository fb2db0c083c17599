#pragma once
// Staged writes of an entry screen. Each edit stages a value under its column
// (a later value replaces an earlier one; columns keep the order in which they
// were first staged) and restarts a quiet-period timer of 400 ms; when the
// timer runs out, or when the owner flushes, the pending values are taken out
// of the pending map and handed to the write function in one go, so edits made
// while a write is under way go into the next one.
//
//   writer_ = new StagedWriter([store = store_](DbRow values) { return writeRow(store, std::move(values)); },
//                              this);
//   connect(writer_, &StagedWriter::failed, this, &MyController::notice);  // show the text
//   writer_->stage(QStringLiteral("lbp"), 98.5);   // from a typed edit, never from a load
//   const bool written = co_await writer_->flush(); // a back action writes first
//   MyController::~MyController() { writer_->flushOnExit(); }
//
// The pending values are also written when the program ends without closing
// its window (the session's end, the display gone: core/database/exit_writes.h).
//
// A write that throws puts its values back into the pending map (except for
// columns staged anew meanwhile), emits failed("Changes not saved: " + the
// reason in the surveyor's words, writeFailureReason) and logs the error to
// the console and the zone error sink (the crash log). Nothing is retried by
// itself: the next edit or flush writes the values again.
//
// The write function is called with a copy of the values and awaited; pass a
// lambda that calls a coroutine function taking what it needs by value (a
// coroutine lambda's captures die with the lambda).

#include "core/database/db_value.h"
#include "core/database/exit_writes.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class QTimer;

namespace tw {

class StagedWriter : public QObject {
  Q_OBJECT
 public:
  using WriteFn = std::function<QCoro::Task<>(DbRow values)>;
  static constexpr std::chrono::milliseconds kQuietPeriod{400};
  // "Changes not saved: " and the reason.
  static QString failureNotice(const QString& reason);

  explicit StagedWriter(WriteFn write, QObject* parent = nullptr);
  ~StagedWriter() override;

  // The quiet period (kQuietPeriod unless set; tests shorten or lengthen it).
  void setInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds interval() const;

  // Records value under column and restarts the timer.
  void stage(const QString& column, DbValue value);
  // Drops column's pending value unwritten (its field now holds text that is
  // not a value, so the stored one stays); the timer stops when nothing is
  // left to write.
  void unstage(const QString& column);
  // Stops the timer; the pending values stay.
  void cancel();
  // Stops the timer and drops the pending values unwritten (the row they
  // were for is being deleted).
  void discard();

  bool hasPending() const { return !pending_.empty(); }
  // The pending values in first-staged order.
  DbRow pending() const;
  // The timer is running.
  bool isScheduled() const;

  // Stops the timer and writes the pending values, if any. True when nothing
  // was pending or the write succeeded; false after a failure (see above).
  QCoro::Task<bool> flush();

  // For the owner going away: stops the timer and starts writing whatever is
  // pending without awaiting it; a failure reaches the crash log only. A write
  // that does not suspend (the synchronous repositories) has finished when
  // this returns.
  void flushOnExit();

 Q_SIGNALS:
  // A write failed; the text is the notice to show.
  void failed(const QString& notice);

 private:
  using Values = std::vector<std::pair<QString, DbValue>>;
  static DbRow toRow(const Values& values);
  void putBack(const Values& values);

  WriteFn write_;
  QTimer* timer_;
  Values pending_;
  ExitWrite exitWrite_;
};

}  // namespace tw
