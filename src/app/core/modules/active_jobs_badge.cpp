#include "core/modules/active_jobs_badge.h"

#include "core/database/app_database.h"

namespace tw {

std::optional<QString> activeJobsBadgeText(long long count) {
  if (count < 1) return std::nullopt;
  return QString::number(count) + QStringLiteral(" active ") +
         (count == 1 ? QStringLiteral("job") : QStringLiteral("jobs"));
}

QCoro::Task<std::optional<QString>> loadActiveJobsBadge(AppDatabase* database, QString cargoType) {
  SqliteDatabase& db = database->database();
  const auto row = db.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE status = ? AND cargo_type = ?"),
                                 {QStringLiteral("active"), cargoType});
  co_return activeJobsBadgeText(row ? row->asInt(QStringLiteral("c")).value_or(0) : 0);
}

}  // namespace tw
