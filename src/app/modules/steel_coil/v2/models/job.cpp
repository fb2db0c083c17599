#include "modules/steel_coil/v2/models/job.h"

#include "core/database/row_reader.h"

#include <string>

namespace tw::coil {
namespace {

QDate parseStoredDate(const QString& text) {
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (!date.isValid()) throw RowFormatError("Job: column \"date\" holds no date: \"" + text.toStdString() + "\"");
  return date;
}

}  // namespace

Job Job::fromRow(const DbRow& row) {
  const RowReader r(row, "Job");
  Job job;
  job.id = r.requiredInt("id");
  job.name = r.requiredText("name");
  job.vessel = r.text("vessel");
  job.port = r.text("port");
  job.date = parseStoredDate(r.requiredText("date"));
  r.requiredText("cargo_type");
  job.mode = JobMode::fromDb(r.requiredText("mode"));
  job.status = JobStatus::fromDb(r.requiredText("status"));
  job.holdCount = static_cast<int>(r.integer("hold_count").value_or(1));
  job.offlineMode = row.asInt(QStringLiteral("offline_mode")) == 1;
  job.surveyType = surveyTypeFromDb(r.text("survey_type"));
  job.defaultProductType = ProductType::fromDb(r.text("default_product_type"));
  job.defaultProductTypeOther = r.text("default_product_type_other");
  job.createdAt = r.requiredDateTime("created_at");
  job.updatedAt = r.requiredDateTime("updated_at");
  job.completedAt = r.dateTime("completed_at");
  return job;
}

QString storedDate(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace tw::coil
