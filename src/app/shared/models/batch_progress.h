#pragma once
// The progress of a batch job (counts and a cancel request) and the holder
// through which the running batch publishes each new record. QtCore only:
// batch code without widgets publishes, the progress dialog listens.

#include <QObject>

#include <optional>

namespace tw {

class BatchProgress {
 public:
  // A batch of total items that has not started.
  static BatchProgress start(int total) { return BatchProgress(0, 0, 0, total, false); }

  struct Changes {
    std::optional<int> completed = std::nullopt;
    std::optional<int> succeeded = std::nullopt;
    std::optional<int> failed = std::nullopt;
    std::optional<bool> cancelRequested = std::nullopt;
  };
  // The fields given replace, the rest stay; the total never changes.
  //   progress.copyWith({.completed = 3, .succeeded = 3})
  BatchProgress copyWith(const Changes& changes) const;

  int completed() const { return completed_; }
  int succeeded() const { return succeeded_; }
  int failed() const { return failed_; }
  int total() const { return total_; }
  bool cancelRequested() const { return cancelRequested_; }

  bool operator==(const BatchProgress&) const = default;

 private:
  BatchProgress(int completed, int succeeded, int failed, int total, bool cancelRequested)
      : completed_(completed),
        succeeded_(succeeded),
        failed_(failed),
        total_(total),
        cancelRequested_(cancelRequested) {}

  int completed_;
  int succeeded_;
  int failed_;
  int total_;
  bool cancelRequested_;
};

// The current record of a running batch; tells listeners about each new one.
class BatchProgressNotifier : public QObject {
  Q_OBJECT
 public:
  explicit BatchProgressNotifier(BatchProgress initial, QObject* parent = nullptr) : QObject(parent), value_(initial) {}

  const BatchProgress& value() const { return value_; }
  void setValue(const BatchProgress& value) {
    value_ = value;
    Q_EMIT changed(value_);
  }

 Q_SIGNALS:
  void changed(const tw::BatchProgress& progress);

 private:
  BatchProgress value_;
};

}  // namespace tw
