/*
 * Collects edits per column and writes them together once a quiet period passes, on an explicit
 * flush, or as the owner or program ends. stage() fills pending_ and restarts the timer, whose
 * timeout runs flush(). flush() empties pending_ before it awaits the write and merges the batch
 * back if the write throws.
 */
#include "core/database/staged_writer.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/write_failure.h"

#include <QPointer>
#include <QTimer>

namespace tw {
namespace {

// The write of an owner that has gone: nothing of the writer is touched.
QCoro::Task<> writeDetached(StagedWriter::WriteFn write, DbRow values) {
  // write is a by-value parameter, so the function object lives in this coroutine's frame until
  // the write has ended.
  QCoro::Task<> writing = write(std::move(values));
  co_await std::move(writing);
}

}  // namespace

QString StagedWriter::failureNotice(const QString& reason) { return QStringLiteral("Changes not saved: ") + reason; }

StagedWriter::StagedWriter(WriteFn write, QObject* parent)
    : QObject(parent), write_(std::move(write)), timer_(new QTimer(this)), exitWrite_([this]() { flushOnExit(); }) {
  timer_->setSingleShot(true);
  timer_->setInterval(kQuietPeriod);
  connect(timer_, &QTimer::timeout, this, [this]() { runAndForget(flush()); });
}

StagedWriter::~StagedWriter() = default;

void StagedWriter::setInterval(std::chrono::milliseconds interval) { timer_->setInterval(interval); }

std::chrono::milliseconds StagedWriter::interval() const { return timer_->intervalAsDuration(); }

void StagedWriter::stage(const QString& column, DbValue value) {
  bool replaced = false;
  for (auto& [name, held] : pending_) {
    if (name == column) {
      held = std::move(value);
      replaced = true;
      break;
    }
  }
  if (!replaced) pending_.emplace_back(column, std::move(value));
  // Starting a running timer begins its period again, so a burst of edits ends in one write.
  timer_->start();
}

void StagedWriter::unstage(const QString& column) {
  std::erase_if(pending_, [&column](const auto& held) { return held.first == column; });
  if (pending_.empty()) timer_->stop();
}

void StagedWriter::cancel() { timer_->stop(); }

void StagedWriter::discard() {
  timer_->stop();
  pending_.clear();
}

DbRow StagedWriter::pending() const { return toRow(pending_); }

bool StagedWriter::isScheduled() const { return timer_->isActive(); }

DbRow StagedWriter::toRow(const Values& values) {
  DbRow row;
  for (const auto& [column, value] : values) row.append(column, value);
  return row;
}

// Merges a failed batch with newer edits, which win: batch {lbp 1, beam 2} with pending {beam 3}
// gives {lbp 1, beam 3}. The timer is not started here.
void StagedWriter::putBack(const Values& values) {
  // The failed values were staged before anything pending now.
  Values merged;
  for (const auto& entry : values) {
    bool newer = false;
    for (const auto& held : pending_) newer = newer || held.first == entry.first;
    if (!newer) merged.push_back(entry);
  }
  for (auto& held : pending_) merged.push_back(std::move(held));
  pending_ = std::move(merged);
}

QCoro::Task<bool> StagedWriter::flush() {
  timer_->stop();
  if (pending_.empty()) co_return true;
  const Values batch = std::exchange(pending_, {});
  // The writer can be destroyed while the write is suspended, so after the await no member may be
  // touched until this pointer has been checked.
  QPointer<StagedWriter> self(this);
  std::exception_ptr error;
  try {
    DbRow values = toRow(batch);
    QCoro::Task<> writing = write_(std::move(values));
    co_await std::move(writing);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return true;
  logWriteFailure(QStringLiteral("[Database]"), error);
  ErrorHooks::reportZoneError(error, captureStack());
  if (!self) co_return false;
  // Restored before the signal, so a directly connected slot already sees the values as pending.
  putBack(batch);
  Q_EMIT failed(failureNotice(writeFailureReason(error)));
  co_return false;
}

void StagedWriter::flushOnExit() {
  timer_->stop();
  if (pending_.empty()) return;
  // The coroutine gets its own copy of write_ and the values, so it can outlast the writer.
  // Emptying pending_ makes a second call do nothing.
  runAndForget(writeDetached(write_, toRow(std::exchange(pending_, {}))));
}

}  // namespace tw
