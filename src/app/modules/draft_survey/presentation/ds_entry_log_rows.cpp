#include "modules/draft_survey/presentation/ds_entry_log_rows.h"

#include <QDateTime>
#include <QLocale>

namespace tw {
namespace {

const QString kSurveyCopied = QStringLiteral("survey_copied");
const QString kSeparator = QStringLiteral("  ·  ");

QString valueText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("—"); }

}  // namespace

QString dsEntryDisplayKey(const QString& fieldKey) {
  return fieldKey == QLatin1String("deductibles_copied") ? QStringLiteral("Deductibles copied") : fieldKey;
}

QString dsEntryLogTime(TimePoint changedAt) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(changedAt.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("HH:mm d MMM"));
}

DsEntryLogRow dsEntryLogRow(const DsEntryLogEntry& entry, bool canRestore) {
  const bool event = entry.fieldKey == kSurveyCopied;
  QString when = dsEntryLogTime(entry.changedAt);
  const QString device = entry.deviceLabel ? entry.deviceLabel->trimmed() : QString();
  if (!device.isEmpty()) when += kSeparator + device;
  DsEntryLogRow row;
  if (event) {
    row.title = valueText(entry.newValue) + QStringLiteral(" copied from ") + valueText(entry.oldValue);
    row.subtitle = when;
  } else {
    row.title = dsEntryDisplayKey(entry.fieldKey);
    row.subtitle = valueText(entry.oldValue) + QStringLiteral("  →  ") + valueText(entry.newValue) + kSeparator + when;
  }
  row.restorable = canRestore && !event;
  return row;
}

QString dsRestoreQuestion(const DsEntryLogEntry& entry) {
  return QStringLiteral("Restore %1 to %2?").arg(dsEntryDisplayKey(entry.fieldKey), valueText(entry.oldValue));
}

}  // namespace tw
