#pragma once
// The hub card line of a module with jobs: how many of its jobs are active.

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace tw {

class AppDatabase;

// None below 1, else "1 active job" or "<n> active jobs".
std::optional<QString> activeJobsBadgeText(long long count);

// Counts the jobs of the cargo type whose status is "active" and gives the
// badge text. Throws the database's not-initialised error when it is not open.
QCoro::Task<std::optional<QString>> loadActiveJobsBadge(AppDatabase* database, QString cargoType);

}  // namespace tw
