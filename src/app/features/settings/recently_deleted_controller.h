#pragma once
// The account's cloud jobs deleted in the last 30 days and their restores:
// what the recently deleted screen shows and does, without widgets.

#include "core/sync/sync_client.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

class SyncEngine;

class RecentlyDeletedController : public QObject {
  Q_OBJECT
 public:
  // engine null: SyncEngine::instance().
  explicit RecentlyDeletedController(SyncEngine* engine = nullptr, QObject* parent = nullptr);

  const std::vector<RemoteJob>& jobs() const { return jobs_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  bool isRestoring(const QString& jobUuid) const { return restoring_.contains(jobUuid); }

  // Lists the deleted jobs; a failure becomes the load error.
  QCoro::Task<> load();
  // Shows the progress again and loads.
  QCoro::Task<> retry();
  // Asks the cloud to bring the job back and says how it went; none when a
  // restore of it runs already. The job leaves the list when it is back (or
  // gone); whatever the outcome it leaves the restoring set. A failure that is
  // not a sync error passes on.
  QCoro::Task<std::optional<QString>> restore(QString jobUuid);

  // A card's texts: the vessel or "Untitled job"; port and date joined by
  // " · " (empty when both are); "Deleted " and the deletion date.
  static QString titleOf(const RemoteJob& job);
  static QString detailOf(const RemoteJob& job, TimePoint now = Clock::current()->now());
  static QString deletedOf(const RemoteJob& job, TimePoint now = Clock::current()->now());
  // An ISO-8601 date or time stamp as a local "d MMM" ("d MMM yyyy" in
  // another year); empty for none or unreadable text.
  static QString dateText(const std::optional<QString>& text, TimePoint now = Clock::current()->now());

 Q_SIGNALS:
  void changed();

 private:
  SyncEngine& engine() const;

  SyncEngine* engine_;
  std::vector<RemoteJob> jobs_;
  bool loading_ = true;
  std::optional<QString> loadError_;
  QSet<QString> restoring_;
};

}  // namespace tw
