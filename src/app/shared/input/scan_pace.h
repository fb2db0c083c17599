#pragma once
// Tells a barcode scanner's typing from a person's, by its pace.
//
// A keyboard-wedge scanner types a code's characters a few milliseconds apart
// (1–10 ms; a slow one set for old machines, up to about 25 ms), then Return
// (or Tab). A person types 80–300 ms a key; a fast typist's rollover puts two
// keys within a few milliseconds now and then, but never a whole word. The
// rule, measured against both:
//
// - A run is a row of typed characters, each within fastGap (30 ms) of the
//   one before. One gap up to longestGap (80 ms) between two fast ones is
//   still the run: a scanner's keys reach a busy machine's window system
//   late now and then, never twice in a row; a person's 45 ms keys are slow
//   gap after slow gap. The first gap of a run may be that slow one only
//   after a pause (a scan begins after the scanner was aimed), not in the
//   middle of typing: the last key typed by hand before a scan stays the
//   hand's.
// - The run is a scan when Return or Tab ends it within those gaps, it holds
//   at least `shortest` (4) characters, and its keys came on average within
//   averageGap (30 ms) of each other, the ending key included.
// - A run whose first key came at a hand's pace (or later) after the
//   character before it and whose second key followed that first one far
//   quicker than the scanner types the rest (a scanner starting the instant
//   a hand's last key is down) begins its scan at its second key: the first
//   is the hand's. After another key or a click (reset) no character came
//   before: the whole run is the scan's.
//
// Times are the window system's key times in milliseconds (X's wrap around
// after 49 days: only differences are used).
//
//   ScanPace pace;
//   if (pace.character(time, text)) startOfANewRun();
//   if (pace.endsScan(time)) takeScan(pace.run());

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tw {

struct ScanPaceRule {
  qint64 fastGap = 30;
  qint64 longestGap = 80;
  qint64 averageGap = 30;
  // What counts as a pause before a scan's first key.
  qint64 pause = 150;
  int shortest = 4;
};

class ScanPace {
 public:
  explicit ScanPace(ScanPaceRule rule = {}) : rule_(rule) {}

  const ScanPaceRule& rule() const { return rule_; }

  // A character typed at time. True when it begins a new run (the run before,
  // if any, can no longer be a scan).
  bool character(quint32 time, const QString& text);
  // Whether Return or Tab typed at time ends a scan: scanCode(time) is then
  // the code, the run's keys from scanStart(time) on.
  bool endsScan(quint32 time) const;
  qsizetype scanStart(quint32 time) const;
  QString scanCode(quint32 time) const;
  // Whether a character typed at time would still belong to the run.
  bool continuesAt(quint32 time) const;

  // The characters of the run so far.
  const QString& run() const { return run_; }
  qsizetype keys() const { return keys_; }
  // When the run's last key was typed.
  quint32 lastTime() const { return last_; }
  // Forgets the run (a key that no scan types came, or the run was taken),
  // and the last character: the next one follows no hand's key directly.
  void reset();

 private:
  // How a key at time joins the run: a fast gap, the one slow gap allowed, or not.
  enum class Join { fast, slow, no };
  Join joinAt(quint32 time) const;

  ScanPaceRule rule_;
  QString run_;
  // Where each key's text starts in run_, and when it was typed.
  QList<qsizetype> starts_;
  QList<quint32> times_;
  // The gap before the run's first key; negative when there was no key.
  qint64 entryGap_ = -1;
  qsizetype keys_ = 0;
  quint32 last_ = 0;
  // The gap before the run's first key was a pause (or there was no key).
  bool afterPause_ = true;
  bool lastGapSlow_ = false;
  // The last character typed, run or not.
  bool anyTyped_ = false;
  quint32 lastTyped_ = 0;
};

}  // namespace tw
