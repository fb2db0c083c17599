#pragma once
// One saved report: a row of report_generations.

#include "core/database/db_value.h"
#include "core/utils/clock.h"

#include <QString>

namespace tw {

struct ReportGeneration {
  long long id = -1;  // -1 until stored
  QString serverId;   // random version-4 UUID, unique
  long long jobId = 0;
  QString moduleType;
  TimePoint generatedAt{};
  // Relative to the documents folder: "reports/job_<id>/<file name>".
  QString filePath;
  long long fileBytesSize = 0;
  QString surveyType;

  // Every one of the eight columns is required, generated_at must be an
  // ISO-8601 date-time; std::invalid_argument otherwise.
  static ReportGeneration fromRow(const DbRow& row);

  // The columns of an insert, without id; generated_at as UTC ISO-8601 text.
  DbRow toInsertRow() const;

  // filePath with back-slashes turned into "/", cut to start at its first
  // "reports/" when it holds one: rows written on another system or under an
  // older documents folder still resolve under today's.
  QString relativePath() const;

  bool operator==(const ReportGeneration&) const = default;
};

}  // namespace tw
