#pragma once
// What the job modules' report exports share without their widgets: where
// they build, record and find the company profile, the number of saved
// reports a job may keep per module, the check against it, and what one
// build came to.

#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class CompanyConfigService;
class ReportEngine;
class ReportGenerationsRepository;

// Saved reports of one module a job may keep; an export at the cap is refused.
inline constexpr int kJobReportCap = 50;

// True when the job already holds kJobReportCap or more saved reports of the
// module.
bool jobReportCapReached(ReportGenerationsRepository& reports, long long jobId, const QString& moduleType);

// What one report build came to: the saved file's path, or the notice to show.
struct BuiltReport {
  std::optional<QString> savedPath;
  QString failure;
  // The stored photos the report left out because they could not be read.
  QStringList photosLeftOut;
};

// The notice after an export: exported ("Report exported") alone, or followed
// by the photos the report left out, three named and the rest counted:
// "Report exported. Left out 1 photo that could not be read:
// photo_20250314T093005_123456.jpg (Hold 2)".
QString reportExportedNotice(const QString& exported, const QStringList& photosLeftOut);

// Where a module's report export builds, records and finds the company
// profile; null members mean the program's own.
struct ReportExportTools {
  ReportEngine* engine = nullptr;
  ReportGenerationsRepository* reports = nullptr;
  CompanyConfigService* company = nullptr;

  // The engine and the records, the program's own where none is given.
  ReportEngine& engineInUse() const;
  ReportGenerationsRepository& reportsInUse() const;
  // jobReportCapReached with the records in use.
  bool capReached(long long jobId, const QString& moduleType) const;
};

}  // namespace tw
