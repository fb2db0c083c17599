#include "core/utils/log.h"

#include <QDebug>

namespace tw {

void logLine(const QString& tag, const QString& message) { qInfo().noquote() << tag + QLatin1Char(' ') + message; }

void logLine(const QString& line) { qInfo().noquote() << line; }

}  // namespace tw
