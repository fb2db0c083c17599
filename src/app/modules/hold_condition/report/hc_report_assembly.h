#pragma once
// Gathers everything the hold condition report of one job needs: the company
// branding and logo, the vessel's particulars, every photo group (vessel,
// particulars document, each finding, each area), the areas with their
// findings and the recommendations. Loads all photos in one batch, numbers
// them per group without gaps, has HcTemplateBuilder write the document, and
// hands back a ReportRequest for the report engine.

#include "core/export/models/report_request.h"
#include "core/utils/clock.h"
#include "modules/hold_condition/models/hc_job.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>

namespace tw {

class AppDatabase;
class CompanyConfigService;
class PhotoLoader;

// Caption makers of the report's photos: "Vessel_1", "Particulars_1", and an
// area's or a finding's label with the number ("Hold 2_1").
namespace HcPhotoLabel {
QString vessel(int n);
QString particulars(int n);
QString area(const QString& label, int n);
}  // namespace HcPhotoLabel

// The services the assembly reads from; each left empty is the program's
// shared one.
struct HcReportServices {
  AppDatabase* database = nullptr;
  CompanyConfigService* company = nullptr;
  PhotoLoader* photoLoader = nullptr;
  std::shared_ptr<Clock> clock;
};

// Receives "Loading photos…" before the photos load.
using HcReportProgress = std::function<void(const QString& status)>;

// The request for the job's report. A job without a vessel name throws
// std::invalid_argument, before anything is read, with the message
// "buildHoldConditionReportRequest requires a non-empty job.vessel — caller
// must guard.". Photos
// that are missing or cannot be read are left out silently; database, company
// profile and document errors reach the caller. Dates in the texts are
// "dd/MM/yyyy"; the report date and the file name's date are the local date
// once the document is built.
QCoro::Task<ReportRequest> buildHoldConditionReportRequest(HcJob job, HcReportProgress onProgress,
                                                           HcReportServices services);
QCoro::Task<ReportRequest> buildHoldConditionReportRequest(HcJob job, HcReportProgress onProgress);

// "dd/MM/yyyy": day and month of two digits, the year of four.
QString hcReportDateText(const QDate& date);

}  // namespace tw
