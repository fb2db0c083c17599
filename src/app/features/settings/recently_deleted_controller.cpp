#include "features/settings/recently_deleted_controller.h"

#include "core/async/tasks.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_errors.h"
#include "core/utils/time_stamps.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace tw {
namespace {

QString plain(const SyncException& error) {
  if (dynamic_cast<const SyncOffline*>(&error)) return QStringLiteral("You're offline — connect and try again");
  if (dynamic_cast<const SyncUnauthorized*>(&error)) return QStringLiteral("Sign in again to see your deleted jobs");
  return QStringLiteral("Couldn't reach the cloud (") + error.detail() + QLatin1Char(')');
}

QString trimmed(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

}  // namespace

RecentlyDeletedController::RecentlyDeletedController(SyncEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

SyncEngine& RecentlyDeletedController::engine() const { return engine_ ? *engine_ : SyncEngine::instance(); }

QCoro::Task<> RecentlyDeletedController::load() {
  QPointer<RecentlyDeletedController> self(this);
  std::optional<std::vector<RemoteJob>> listed;
  std::optional<QString> failure;
  try {
    QCoro::Task<std::vector<RemoteJob>> listing = engine().recentlyDeleted();
    listed = co_await std::move(listing);
  } catch (const SyncException& error) {
    failure = plain(error);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (listed) jobs_ = std::move(*listed);
  loadError_ = failure;
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<> RecentlyDeletedController::retry() {
  loading_ = true;
  loadError_.reset();
  Q_EMIT changed();
  QCoro::Task<> loading = load();
  co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> RecentlyDeletedController::restore(QString jobUuid) {
  if (restoring_.contains(jobUuid)) co_return std::nullopt;
  restoring_.insert(jobUuid);
  Q_EMIT changed();
  QPointer<RecentlyDeletedController> self(this);
  QString message;
  bool leaves = false;
  std::exception_ptr unexpected;
  try {
    QCoro::Task<> restoring = engine().restore(jobUuid);
    co_await std::move(restoring);
    leaves = true;
    runAndForget(engine().syncNow());
    message = QStringLiteral("Restored — it will appear shortly");
  } catch (const SyncNotDeleted&) {
    leaves = true;
    message = QStringLiteral("This job is already back");
  } catch (const SyncNotFound&) {
    leaves = true;
    message = QStringLiteral("This job is no longer in the cloud");
  } catch (const SyncOffline&) {
    message = QStringLiteral("You're offline — connect and try again");
  } catch (const SyncException&) {
    message = QStringLiteral("Couldn't restore it — try again later");
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (self) {
    // Whatever happened, the button reads "Restore" again.
    restoring_.remove(jobUuid);
    if (leaves) {
      std::erase_if(jobs_, [&jobUuid](const RemoteJob& job) { return job.job_uuid == jobUuid; });
    }
    Q_EMIT changed();
  }
  if (unexpected) std::rethrow_exception(unexpected);
  if (!self) co_return std::nullopt;
  co_return message;
}

QString RecentlyDeletedController::titleOf(const RemoteJob& job) {
  const QString vessel = trimmed(job.vessel);
  return vessel.isEmpty() ? QStringLiteral("Untitled job") : vessel;
}

QString RecentlyDeletedController::detailOf(const RemoteJob& job, TimePoint now) {
  QStringList parts;
  const QString port = trimmed(job.port);
  if (!port.isEmpty()) parts << port;
  const QString date = dateText(job.job_date, now);
  if (!date.isEmpty()) parts << date;
  return parts.join(QStringLiteral(" · "));
}

QString RecentlyDeletedController::deletedOf(const RemoteJob& job, TimePoint now) {
  return QStringLiteral("Deleted ") + dateText(job.deleted_at, now);
}

QString RecentlyDeletedController::dateText(const std::optional<QString>& text, TimePoint now) {
  if (!text) return {};
  const std::optional<TimePoint> at = parseIsoTime(text->trimmed().toStdString());
  if (!at) return {};
  const auto local = [](TimePoint t) {
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(), Qt::LocalTime)
        .date();
  };
  const QDate date = local(*at);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(date,
                          date.year() == local(now).year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
}

}  // namespace tw
