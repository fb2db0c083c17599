#pragma once
// Gathers everything the steel coil report needs for one job and hands it to
// the report engine: the document built by SteelCoilTemplateBuilder, the
// values and photos the engine fills into it, the file name and the saved
// report's module and survey type. Reads the database, the company profile
// and the photo files; writes nothing.

#include "core/export/models/report_request.h"
#include "core/utils/clock.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/report/steel_coil_report_types.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {
class CompanyConfigService;
class JobPhotosRepository;
class PhotoLoader;
class VesselDetailsRepository;
}  // namespace tw

namespace tw::coil {

class CoilRepository;

// Where the assembler reads from; the program passes its shared services.
struct SteelCoilReportSources {
  CoilRepository& coils;
  JobPhotosRepository& jobPhotos;
  VesselDetailsRepository& particulars;
  CompanyConfigService& company;
  PhotoLoader& photoLoader;
  std::shared_ptr<Clock> clock;  // today's local date, taken once
};

inline constexpr int kReportPhotosPerBucket = 6;

// The report of the job. pieces is printed on the bill of lading line;
// weightKg prints as tonnes only when it is above 0; progress hears
// "Loading photos…" before the photos are read. Throws std::invalid_argument
// "buildSteelCoilReportRequest requires a non-empty job.vessel — caller must
// guard." for a blank vessel, before anything is read; other failures (the
// database, the profile, the document) reach the caller unchanged.
QCoro::Task<ReportRequest> buildSteelCoilReportRequest(Job job, int pieces, std::function<void(QString)> progress,
                                                       CoilReportScope scope, std::optional<double> weightKg,
                                                       SteelCoilReportSources sources);

// The same over the program's database, company profile, photo loader and
// clock.
QCoro::Task<ReportRequest> buildSteelCoilReportRequest(Job job, int pieces, std::function<void(QString)> progress,
                                                       CoilReportScope scope, std::optional<double> weightKg);

}  // namespace tw::coil
