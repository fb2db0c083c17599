#include "shared/input/scan_pace.h"

#include <algorithm>

namespace tw {
namespace {

// The time from earlier to later; negative when later came first (a clock
// that went back: another source of times).
qint64 gapBetween(quint32 earlier, quint32 later) { return static_cast<qint32>(later - earlier); }

}  // namespace

ScanPace::Join ScanPace::joinAt(quint32 time) const {
  if (keys_ == 0) return Join::no;
  const qint64 gap = gapBetween(last_, time);
  if (gap < 0) return Join::no;
  if (gap <= rule_.fastGap) return Join::fast;
  if (gap > rule_.longestGap || lastGapSlow_) return Join::no;
  // The one slow gap: between two fast ones, or first after a pause.
  if (keys_ >= 2 || afterPause_) return Join::slow;
  return Join::no;
}

bool ScanPace::continuesAt(quint32 time) const { return joinAt(time) != Join::no; }

bool ScanPace::character(quint32 time, const QString& text) {
  const Join join = joinAt(time);
  const bool starts = join == Join::no;
  if (starts) {
    entryGap_ = anyTyped_ ? gapBetween(lastTyped_, time) : -1;
    afterPause_ = entryGap_ < 0 || entryGap_ > rule_.pause;
    run_.clear();
    starts_.clear();
    times_.clear();
    keys_ = 0;
    lastGapSlow_ = false;
  } else {
    lastGapSlow_ = join == Join::slow;
  }
  starts_ << run_.size();
  times_ << time;
  run_ += text;
  ++keys_;
  last_ = time;
  anyTyped_ = true;
  lastTyped_ = time;
  return starts;
}

qsizetype ScanPace::scanStart(quint32 time) const {
  // Only right after a character typed (no other key or click between): a
  // hand's key held up by a busy machine may come after what looks like a
  // pause, with the scanner's first key at once behind it.
  if (keys_ < rule_.shortest + 1 || entryGap_ <= rule_.fastGap) return 0;
  // The gaps after the second key, the ending key's included: the
  // scanner's own pace.
  QList<qint64> gaps;
  for (qsizetype i = 2; i < times_.size(); ++i) gaps << gapBetween(times_[i - 1], times_[i]);
  gaps << gapBetween(times_.last(), time);
  std::sort(gaps.begin(), gaps.end());
  const qint64 pace = gaps[gaps.size() / 2];
  return gapBetween(times_[0], times_[1]) * 3 < pace ? 1 : 0;
}

QString ScanPace::scanCode(quint32 time) const { return run_.mid(starts_.value(scanStart(time), 0)); }

bool ScanPace::endsScan(quint32 time) const {
  if (keys_ < rule_.shortest) return false;
  if (joinAt(time) == Join::no) return false;
  // The scan's characters and the ending key: as many gaps from its first.
  const qsizetype from = scanStart(time);
  return gapBetween(times_[from], time) <= rule_.averageGap * (keys_ - from);
}

void ScanPace::reset() {
  run_.clear();
  starts_.clear();
  times_.clear();
  keys_ = 0;
  lastGapSlow_ = false;
  anyTyped_ = false;
}

}  // namespace tw
