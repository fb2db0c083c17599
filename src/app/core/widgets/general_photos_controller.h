#pragma once
// The general photos screen's state without widgets: the buckets of a steel
// coil job (one per hold, then "General") with their photo counts, read from
// the route arguments "jobId" and "holdCount" (both integers, both
// required; otherwise the job is not found).

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tw {

class AppDatabase;

class GeneralPhotosController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "General Photos";
  static constexpr const char* kNotFoundText = "Job not found";

  struct BucketRow {
    QString label;     // "Hold 2", "General"
    QString category;  // "hold_2", "general"
    int count = 0;
    QString countText;  // "0 photos", "1 photo", "2 photos"
  };

  GeneralPhotosController(const QVariant& arguments, AppDatabase& database, QObject* parent = nullptr);
  // The program's database.
  explicit GeneralPhotosController(const QVariant& arguments, QObject* parent = nullptr);

  bool isFound() const { return jobId_.has_value(); }
  bool isLoading() const { return loading_; }
  // The error of a first load that failed.
  const std::optional<QString>& loadError() const { return loadError_; }
  long long jobId() const { return jobId_.value_or(0); }
  int holdCount() const { return holdCount_; }
  const QMap<QString, int>& counts() const { return counts_; }

  // Hold 1 .. hold count, then General; other buckets of the job are not
  // listed.
  QList<BucketRow> rows() const;
  // What the bucket of a row is pushed with: "jobId" and "category" only.
  QVariantMap bucketArguments(const BucketRow& row) const;

  // Reads the counts. A failure goes to the crash log; when the counts were
  // never read it also becomes loadError().
  QCoro::Task<> load();
  QCoro::Task<> retry();

  // "1 photo", otherwise "<n> photos".
  static QString countText(int count);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  std::optional<long long> jobId_;
  int holdCount_ = 0;
  QMap<QString, int> counts_;
  bool loading_ = true;
  bool loaded_ = false;
  std::optional<QString> loadError_;
};

}  // namespace tw
