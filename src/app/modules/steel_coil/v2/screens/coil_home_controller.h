#pragma once
// The coil inspection home without its widgets: the active jobs with their
// coil counts, the number of completed jobs, the load's failure, the version
// line and its five-tap counter, the job cards' texts and the job delete.

#include "core/utils/clock.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {
class AppDatabase;
class CrashLogger;
}  // namespace tw

namespace tw::coil {

class CoilHomeController : public QObject {
  Q_OBJECT
 public:
  using SignedIn = std::function<bool()>;
  static constexpr int kTapsToOpenLogs = 5;
  static constexpr std::chrono::microseconds kTapWindow{2'000'000};

  CoilHomeController(AppDatabase& database, CrashLogger& crashLogger, SignedIn signedIn, QObject* parent = nullptr);
  // The program's database, crash log and sign-in.
  explicit CoilHomeController(QObject* parent = nullptr);

  // Reads the active jobs, their coil counts and the completed count and
  // shows them all at once. A failure is written to the crash log and kept
  // as the error text; what was shown stays.
  QCoro::Task<> load();
  // Shows the loading state again, then loads.
  QCoro::Task<> retryLoad();
  // "Tidewick <version>+<build>" from the package information service; a
  // failure keeps "Tidewick".
  void loadVersion();

  bool isLoading() const { return loading_; }
  const QString& error() const { return error_; }
  const QList<Job>& jobs() const { return jobs_; }
  int coilCount(long long jobId) const { return coilCounts_.value(jobId, 0); }
  int completedCount() const { return completed_; }
  const QString& versionText() const { return version_; }
  QString activeHeader() const;

  // Vessel, coils, mode, "Started …", port, joined by " · ".
  QString subtitle(const Job& job) const;
  // "just now", "5 minutes ago", "1 hour ago", "yesterday", "3 days ago".
  static QString relativeTime(TimePoint createdAt, TimePoint now);

  // "/login" while signed out, else "/coil/new".
  QString createJobRoute() const;

  // Counts a tap on the version line; true when it opens the crash log viewer.
  bool tapVersion();

  DialogText deleteQuestion(const Job& job) const;
  // Deletes the job, then loads again. Gives the notice to show: the job
  // deleted, or why the delete failed (the job then shows again).
  QCoro::Task<QString> deleteJob(Job job);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  CrashLogger& crashLogger_;
  SignedIn signedIn_;
  QList<Job> jobs_;
  QMap<long long, int> coilCounts_;
  int completed_ = 0;
  bool loading_ = true;
  QString error_;
  QString version_ = QStringLiteral("Tidewick");
  int taps_ = 0;
  std::optional<TimePoint> lastTap_;
};

// "1 coil", "3 coils".
QString coilsText(int count);

}  // namespace tw::coil
