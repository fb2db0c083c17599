#include "modules/draft_survey/presentation/ds_job_summary.h"

#include "core/utils/time_stamps.h"

#include <QDateTime>
#include <QStringList>

namespace tw {
namespace {

QDateTime utcDateTime(TimePoint time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString operationText(DsOperation operation) {
  return operation == DsOperation::discharge ? QStringLiteral("Discharge") : QStringLiteral("Loading");
}

}  // namespace

QString dsDateText(const QDateTime& time) {
  const QDate date = time.date();
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::vector<DsJobSummaryLine> dsJobSummaryLines(const DsJob& job, int surveyCount) {
  const QString dash = QStringLiteral("\u2014");
  std::vector<DsJobSummaryLine> lines{
      {QStringLiteral("Vessel"), job.vessel.value_or(dash)},
      {QStringLiteral("Port"), job.port.value_or(dash)},
      {QStringLiteral("Date"), dsDateText(localDateTime(job.date))},
      {QStringLiteral("Operation"), operationText(job.operation)},
      {QStringLiteral("Surveys"),
       QString::number(surveyCount) + (surveyCount == 1 ? QStringLiteral(" survey") : QStringLiteral(" surveys"))},
  };
  if (job.completedAt) lines.push_back({QStringLiteral("Completed"), dsDateText(localDateTime(*job.completedAt))});
  return lines;
}

QString dsPastJobSubtitle(const DsJob& job) {
  QStringList parts;
  if (job.vessel && !job.vessel->isEmpty()) parts << *job.vessel;
  parts << operationText(job.operation);
  if (job.completedAt) parts << QStringLiteral("Completed ") + dsDateText(utcDateTime(*job.completedAt));
  return parts.join(QStringLiteral(" - "));
}

}  // namespace tw
