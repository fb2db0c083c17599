#pragma once
// The report export steps every job module's card or export page goes
// through: the question at the report cap, the company profile offer and the
// build under the progress dialog, the saved report offered to the surveyor
// with its "exported" notice, and the job's past reports in a sheet. The
// module passes in its texts, its build and its sheet's look.
//
//   if (jobReportCapReached(reports, job.id, kModule)) {
//     if (co_await askToManageReports(this)) co_await showJobPastReports(this, job.id, &reports, look);
//     co_return;
//   }
//   // The build captures plain copies: an init-capture moving a coroutine's
//   // parameter corrupted the heap with GCC 12.
//   auto build = [c, job](ReportStatus status) {
//     return reportOrFailure(c->build(job, std::move(status)), &describeReportFailure);
//   };
//   QCoro::Task<std::optional<BuiltReport>> building = buildReportWithProgress(this, company, std::move(build));
//   const std::optional<BuiltReport> built = co_await std::move(building);
//   if (!built) co_return;  // the screen has gone

#include "shared/jobs/report_export_controller.h"

#include <qcoro/qcorotask.h>
#include <QMargins>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace tw {

class CompanyConfigService;
class ReportResult;
enum class ShareOrSaveOutcome;

using ReportStatus = std::function<void(const QString&)>;

// The dialog at the cap: its title and text; "Manage Reports" confirms.
struct ReportCapText {
  QString title = QStringLiteral("Report limit reached");
  QString text = QStringLiteral("You have 50 saved reports for this job. Delete one or more before exporting again.");
};

// Asks with the cap dialog; true for "Manage Reports".
QCoro::Task<bool> askToManageReports(const QWidget* screen, ReportCapText text = {});

// "Report generation failed: " and the failure's notice text.
QString describeReportFailure(std::exception_ptr error);

// The saved report build gives (its path and the photos it left out), or
// describe's text for what it throws.
QCoro::Task<BuiltReport> reportOrFailure(QCoro::Task<ReportResult> build,
                                         std::function<QString(std::exception_ptr)> describe);

// Offers the company profile set-up, then runs build under a progress
// dialog starting on preparing; that dialog is closed on every path, also
// when the screen has gone by then. Empty when the screen has gone.
QCoro::Task<std::optional<BuiltReport>> buildReportWithProgress(
    QWidget* screen, CompanyConfigService* company, std::function<QCoro::Task<BuiltReport>(ReportStatus)> build,
    QString preparing = QStringLiteral("Preparing…"));

// Offers the saved report to keep a copy of (the save dialog titled title);
// then, unless the copy failed (its own notice stays), exported as a notice
// (reportExportedNotice, naming the photos the report left out). Empty when
// the screen has gone.
QCoro::Task<std::optional<ShareOrSaveOutcome>> offerSavedReport(QWidget* screen, QString path, QString title,
                                                                QString exported = QStringLiteral("Report exported"),
                                                                QStringList photosLeftOut = {});

// How long the notice after an export stays: 4 s, and long enough to read
// the photos it names when the report left some out.
std::chrono::milliseconds reportExportedNoticeDuration(const QStringList& photosLeftOut);

// How a module's past reports sheet is drawn: its reports, empty text, bar
// and names. Every sheet is as tall as its rows, at most 85 % of the window.
struct PastReportsSheetLook {
  QString moduleType;
  QString emptyText;
  QMargins barMargins{8, 0, 16, 4};
  int barSpacing = 8;  // negative: the layout's own
  QString closeName = QStringLiteral("closeSheetButton");
  QString titleName = QStringLiteral("titleLabel");
};

// "Past Reports": the job's saved reports of the module in a sheet closed by
// its cross; completes when it closes. reports null: the program's records.
QCoro::Task<> showJobPastReports(const QWidget* context, long long jobId, ReportGenerationsRepository* reports,
                                 PastReportsSheetLook look);

}  // namespace tw
