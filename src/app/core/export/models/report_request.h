#pragma once
// What a module's report assembler hands to the report engine, and what the
// engine answers.

#include "core/export/models/report_image_file.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

// Image bytes by content-control key, in order; an entry without bytes is
// skipped by the filling.
using ReportImages = std::vector<std::pair<QString, std::optional<QByteArray>>>;

struct ReportRequest {
  // The DOCX package as the template builder wrote it, controls unfilled.
  QByteArray templateBytes;
  // Key -> value for text controls: a string is written as it is, null as
  // the empty text, any other scalar by its text form; arrays are refused by
  // the filling. A JSON object (or null for none).
  Json textValues = Json::object();
  // Key -> bytes for image controls.
  ReportImages images;
  // Key -> image file for image controls, placed as `images` are (after
  // them: a key in both takes the file). The report assemblers hand their
  // photos over this way.
  ReportImageFiles imageFiles;
  // Name of the saved file, extension included; a bare name, never a path.
  QString fileName;
  long long jobId = 0;
  // "draft_survey", "hold_condition", "steel_coil" or "stowage".
  QString moduleType;
  // Short code that classifies the report within its module; stored as
  // survey_type.
  QString surveyType;
};

class ReportResult {
 public:
  static ReportResult success(QString savedPath) { return ReportResult(std::move(savedPath)); }

  // Absolute path of the saved report file.
  const QString& savedPath() const { return savedPath_; }

 private:
  explicit ReportResult(QString savedPath) : savedPath_(std::move(savedPath)) {}
  QString savedPath_;
};

}  // namespace tw
