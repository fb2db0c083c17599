#pragma once
// Turns a report request into a saved DOCX file: fills the template's content
// controls, saves the result in the job's report folder under a name that
// never overwrites an earlier report, and records it in report_generations.
//
// Report files live under the documents folder in "reports/job_<id>/"; the
// folder is made on the first report and removed with the job
// (ReportGenerationsRepository::cleanupForJob). No limit is enforced here:
// each module checks its per-job limit before it builds a request.

#include "core/export/models/report_request.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <functional>

namespace tw {

class ReportGenerationsRepository;

class ReportEngine {
 public:
  // Fills a template with text values and images; the filled package bytes.
  using Renderer =
      std::function<QCoro::Task<QByteArray>(QByteArray templateBytes, Json textValues, ReportImages images)>;
  // Receives a short status text ("Building document…", "Saving file…").
  using StatusCallback = std::function<void(const QString& status)>;

  // Fills through the template engine and writes the package straight into
  // the report file: the request's image files are read one window at a
  // time as the file is written, so memory does not grow with the photos.
  explicit ReportEngine(ReportGenerationsRepository& repository);
  // Fills in memory through `renderer` (image files are read into bytes for
  // it first) and writes the bytes it gives.
  ReportEngine(ReportGenerationsRepository& repository, Renderer renderer);
  ReportEngine();  // the shared repository and the template engine

  static ReportEngine& instance();

  // Reports "Building document…", fills the template (on a worker thread),
  // reports "Saving file…", writes the file (on a worker thread) and stores
  // its row as soon as the file is whole; the saved file's absolute path.
  // The request's image files are released once the file is written and
  // recorded. A file name holding "/", "\" or ".." is refused with
  // std::invalid_argument before anything runs. Failures of the fill, the
  // file system and the database reach the caller; a file the template
  // engine could not write whole is removed; a file left without a row (its
  // row refused, or the program ended between the two) is recorded by the
  // job's saved-reports list in a later run
  // (ReportGenerationsRepository::adoptUnrecorded).
  QCoro::Task<ReportResult> generate(ReportRequest request, StatusCallback onStatus = {});

  // The job's report folder (absolute), made with its parents when missing.
  static QString _ensureJobReportsDir(long long jobId);

  // The path itself when nothing stands there; else the first free of
  // stem_2 .. stem_999 + extension (the extension is the part from the last
  // "." of the last path segment); else stem_<ms since epoch> + extension,
  // unchecked.
  static QString _resolveUniquePath(const QString& path);

 private:
  ReportGenerationsRepository& repository_;
  Renderer renderer_;  // empty: the template engine, written as it is made
};

}  // namespace tw
