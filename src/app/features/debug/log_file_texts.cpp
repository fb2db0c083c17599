#include "features/debug/log_file_texts.h"

#include "core/utils/number_text.h"

namespace tw {

QString logSizeText(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes > 0xFFFFF) {
    return QString::fromStdString(fixedText(static_cast<double>(bytes) / 1048576.0, 2)) + QStringLiteral(" MB");
  }
  return QString::fromStdString(fixedText(static_cast<double>(bytes) / 1024.0, 1)) + QStringLiteral(" KB");
}

QString logTimeText(const QDateTime& time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (!time.isValid()) return {};
  const QDateTime local = time.toLocalTime();
  const QDate date = local.date();
  const QTime clock = local.time();
  return QStringLiteral("%1 %2 %3, %4:%5")
      .arg(date.day())
      .arg(QLatin1String(kMonths[date.month() - 1]))
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(clock.hour(), 2, 10, QLatin1Char('0'))
      .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace tw
