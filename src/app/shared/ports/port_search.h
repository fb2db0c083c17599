#pragma once
// The port search behind every port field and the sea distance tool's port
// picker. Callers run it on every keystroke.

#include "shared/ports/port.h"

#include <QList>
#include <QString>

namespace tw {

// At most `limit` ports of `ports` for the query, never one code twice.
// The query is trimmed and lower-cased (nothing else is folded); under 2
// characters, or a limit below 1, gives nothing. Five passes over the list,
// each in list order and each skipped once the result is full, take a port
// whose lower-cased
//   1. name starts with the query,
//   2. code has an alias starting with the query,
//   3. name contains the query,
//   4. code contains the query,
//   5. country contains the query.
// Results keep the order in which the passes took them.
QList<Port> searchPorts(const QString& query, const QList<Port>& ports, int limit = 8);

}  // namespace tw
