#pragma once
// The state of the stowage home and past jobs lists without their widgets:
// the jobs as last read, the number of completed jobs, whether the first load
// is still running and the text of the last failed load.

#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace tw {

class AppDatabase;
class JobIdentity;

class StowHomeController : public QObject {
  Q_OBJECT
 public:
  // Which jobs the list holds: the active ones (with the completed count) on
  // the home screen, the completed ones on the past jobs screen.
  enum class List { Active, Completed };

  // signedIn answers whether an account is signed in (creating a job asks for one).
  StowHomeController(List list, AppDatabase& database, JobIdentity& identity, std::function<bool()> signedIn,
                     QObject* parent = nullptr);
  // The program's database, job identity and sign-in.
  explicit StowHomeController(List list, QObject* parent = nullptr);

  // Reads the list (and, for the active list, the completed count) and shows
  // both at once. The old list stays until the new one arrives; a failure
  // replaces it by error().
  QCoro::Task<> load();
  // Back to loading without the error, then load.
  QCoro::Task<> retry();
  // Deletes the job (its stowage rows go through the cascades), then its saved
  // report files. A failure of the delete is passed on.
  QCoro::Task<> deleteJob(StowJob job);

  bool isSignedIn() const { return signedIn_ && signedIn_(); }
  const std::vector<StowJob>& jobs() const { return jobs_; }
  long long completedCount() const { return completedCount_; }
  bool isLoading() const { return loading_; }
  const QString& error() const { return error_; }

  // Vessel and port, each only when present and not empty, joined by " - ".
  static QString subtitle(const StowJob& job);
  static QString deleteTitle(const QString& jobName);
  static QString deletedNotice(const QString& jobName);

 Q_SIGNALS:
  void changed();

 private:
  List list_;
  AppDatabase& database_;
  JobIdentity& identity_;
  std::function<bool()> signedIn_;
  std::vector<StowJob> jobs_;
  long long completedCount_ = 0;
  bool loading_ = true;
  QString error_;
};

}  // namespace tw
