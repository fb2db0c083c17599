#include "core/export/models/report_generation.h"

#include "core/utils/time_stamps.h"

#include <stdexcept>

namespace tw {
namespace {

[[noreturn]] void missing(const char* column) {
  throw std::invalid_argument(std::string("report_generations row lacks a valid ") + column);
}

long long requiredInt(const DbRow& row, const char* column) {
  const auto value = row.asInt(QLatin1String(column));
  if (!value) missing(column);
  return *value;
}

QString requiredText(const DbRow& row, const char* column) {
  const auto value = row.asText(QLatin1String(column));
  if (!value) missing(column);
  return *value;
}

}  // namespace

ReportGeneration ReportGeneration::fromRow(const DbRow& row) {
  ReportGeneration g;
  g.id = requiredInt(row, "id");
  g.serverId = requiredText(row, "server_id");
  g.jobId = requiredInt(row, "job_id");
  g.moduleType = requiredText(row, "module_type");
  const QString stamp = requiredText(row, "generated_at");
  const auto parsed = parseIsoTime(stamp.toStdString());
  if (!parsed) {
    throw std::invalid_argument("report_generations row holds a generated_at that is not an ISO-8601 date-time: " +
                                stamp.toStdString());
  }
  g.generatedAt = *parsed;
  g.filePath = requiredText(row, "file_path");
  g.fileBytesSize = requiredInt(row, "file_bytes_size");
  g.surveyType = requiredText(row, "survey_type");
  return g;
}

DbRow ReportGeneration::toInsertRow() const {
  DbRow row;
  row.append(QStringLiteral("server_id"), serverId);
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("module_type"), moduleType);
  row.append(QStringLiteral("generated_at"), QString::fromStdString(isoUtc(generatedAt)));
  row.append(QStringLiteral("file_path"), filePath);
  row.append(QStringLiteral("file_bytes_size"), fileBytesSize);
  row.append(QStringLiteral("survey_type"), surveyType);
  return row;
}

QString ReportGeneration::relativePath() const {
  QString path = filePath;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const qsizetype at = path.indexOf(QLatin1String("reports/"));
  return at >= 0 ? path.mid(at) : path;
}

}  // namespace tw
