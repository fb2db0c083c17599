#pragma once
// What a module's report assembler hands to the report engine, and what the
// engine answers.

#include "core/export/models/report_image_file.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
  // The stored photos the report left out because they could not be read,
  // each as photoLeftOutText names it, for the notice after the export.
  QStringList photosLeftOut;
};

class ReportResult {
 public:
  static ReportResult success(QString savedPath, QStringList photosLeftOut = {}) {
    return ReportResult(std::move(savedPath), std::move(photosLeftOut));
  }

  // Absolute path of the saved report file.
  const QString& savedPath() const { return savedPath_; }
  // The request's photosLeftOut.
  const QStringList& photosLeftOut() const { return photosLeftOut_; }

 private:
  ReportResult(QString savedPath, QStringList photosLeftOut)
      : savedPath_(std::move(savedPath)), photosLeftOut_(std::move(photosLeftOut)) {}
  QString savedPath_;
  QStringList photosLeftOut_;
};

}  // namespace tw
