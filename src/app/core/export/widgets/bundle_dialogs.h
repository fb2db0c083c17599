#pragma once
// The modal dialogs of the bundle export and import flows: progress while a
// bundle is written or read, a plain message, the confirmation before a full
// backup, the question about a job already on this device and the summary of
// a backup before it is imported. Each opens as a dialog route over the
// context's window.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tw {

// What the progress dialog shows; the flows replace it as work advances.
struct BundleProgress {
  QString label;
  std::optional<int> done;
  std::optional<int> total;

  // done / total clamped to 0..1; none (a bar without a known end) when a
  // count is missing or total is not positive.
  std::optional<double> fraction() const;
};

// A progress value that changes while its dialog is open.
class BundleProgressValue : public QObject {
  Q_OBJECT
 public:
  explicit BundleProgressValue(BundleProgress initial = {}) : value_(std::move(initial)) {}
  const BundleProgress& value() const { return value_; }
  void set(BundleProgress value);

 signals:
  void changed();

 private:
  BundleProgress value_;
};

// "under 1 MB", "<n> MB" (halves away from zero) or "<x.y> GB".
QString formatApproxBytes(long long bytes);
// "1 job" or "<n> jobs".
QString bundleJobCountText(int count);
// The question of the backup confirmation.
QString backupConfirmMessage(long long photoBytes, int jobCount);
// The counts line of the backup summary.
QString backupSummaryCounts(int existing, int fresh, int unavailable);

enum class ExistingJobChoice { replace, skip };
enum class BackupImportChoice { skipExisting, replaceAllExisting };

// Opens the progress dialog, which follows value until the returned operation
// closes it. The dialog cannot be dismissed; the operation closes it the first
// time it runs while it is open and does nothing afterwards.
std::function<void()> showBundleProgressDialog(const QWidget* context, std::shared_ptr<BundleProgressValue> value);

// The title, the message and "Close"; completes when closed.
QCoro::Task<> showBundleMessageDialog(const QWidget* context, QString message, QString title);

// True only for "Back up".
QCoro::Task<bool> showBackupConfirmDialog(const QWidget* context, long long photoBytes, int jobCount);

// "Replace", "Skip", or none for "Cancel" and dismissing.
QCoro::Task<std::optional<ExistingJobChoice>> showExistingJobDialog(const QWidget* context, QString fileJobName,
                                                                    QString fileJobDate, QString deviceJobName);

// "Import" / "Skip existing", "Replace all existing", or none.
QCoro::Task<std::optional<BackupImportChoice>> showBackupSummaryDialog(const QWidget* context, int existing, int fresh,
                                                                       int unavailable);

}  // namespace tw
