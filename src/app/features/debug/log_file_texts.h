#pragma once
// How the crash log viewer writes a log file's size and modification time.

#include <QDateTime>
#include <QString>

namespace tw {

// "1023 B", "1.0 KB" (from 1024 bytes), "1.00 MB" (from 1,048,576 bytes).
QString logSizeText(qint64 bytes);

// The time in local time as "1 May 2024, 18:05": day without a leading zero,
// English month abbreviation, four-digit year, 24-hour clock.
QString logTimeText(const QDateTime& time);

}  // namespace tw
