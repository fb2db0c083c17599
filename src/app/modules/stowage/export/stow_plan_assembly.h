#pragma once
// Turns a stowage job into the report request of its Loading Plan (the PLAN
// tonnages, the contract check and, on request, the stowage factor sweep) or
// of its Stowage Plan (the FINAL tonnages, particulars, grade totals, transit
// drafts and signature lines). Reads the job through the stowage
// repositories, formats every printed number here, has the diagram drawn and
// the document written by StowTemplateBuilder. Stateless.

#include "core/export/models/company_branding.h"
#include "core/export/models/report_request.h"
#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tw {

class AppDatabase;
class CompanyConfigService;

// The job lacks what the document needs; `missing` lists the gaps in the
// order found, the texts the export screen prints after "Needs: ".
class StowExportIncompleteException : public std::runtime_error {
 public:
  explicit StowExportIncompleteException(QStringList missingTexts);
  const QStringList missing;
};

// Where the assembly reads from: the database and the company profile.
struct StowExportSources {
  AppDatabase* database = nullptr;
  CompanyConfigService* company = nullptr;

  // AppDatabase::instance() and CompanyConfigService::instance().
  static StowExportSources shared();
};

// Receives the progress texts "Gathering data...", "Drawing diagram..." and
// "Building document...".
using StowStatusCallback = std::function<void(const QString& status)>;

// The gaps that keep the job from a document of the dataset: "Vessel name
// (Setup)" for a blank vessel, then "At least one PLAN tonnage entry" (or
// FINAL) when no entry of the dataset holds a tonnage above zero. Empty when
// the job is ready. Repository failures reach the caller.
QStringList stowExportGaps(StowDataset dataset, const StowJob& job, AppDatabase& database);
QStringList stowExportGaps(StowDataset dataset, const StowJob& job);  // AppDatabase::instance()

// Throw StowExportIncompleteException before reading anything else when the
// gap check finds a gap; every other failure (database, diagram, package) is
// passed on unchanged.
QCoro::Task<ReportRequest> buildLoadingPlanRequest(StowJob job, bool includeSweep, StowStatusCallback onStatus = {},
                                                   StowExportSources sources = StowExportSources::shared());
QCoro::Task<ReportRequest> buildStowagePlanRequest(StowJob job, StowStatusCallback onStatus = {},
                                                   StowExportSources sources = StowExportSources::shared());

// Pieces of the assembly, open for tests.

// "dd/MM/" and the year unpadded: 15/03/2026, 05/01/999.
QString _ddmmyyyy(const QDate& date);

// The profile's name, address, phone, e-mail and website, and the logo bytes
// (none without a logo file).
QCoro::Task<std::pair<CompanyBranding, std::optional<QByteArray>>> _resolveBranding(CompanyConfigService& company);

}  // namespace tw
