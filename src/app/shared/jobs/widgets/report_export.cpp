/*
 * Takes a report from the build to the saved file: shows progress while it is built, turns
 * failures into text and offers the result to share or save. reportOrFailure yields a BuiltReport,
 * the type buildReportWithProgress expects from its build callback, and offerSavedReport takes a
 * saved path and the photos left out. The screen may go away during a wait, so these two screen
 * steps hold it by QPointer and return nullopt once it is gone. showJobPastReports stands apart
 * and opens the list of earlier reports.
 */
#include "shared/jobs/widgets/report_export.h"

#include "core/company/widgets/company_profile_prompt.h"
#include "core/database/write_failure.h"
#include "core/export/models/report_request.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/export/widgets/share_or_save_report.h"
#include "shared/widgets/status_progress_dialog.h"
#include "shell/confirm_dialog.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tw {

QCoro::Task<bool> askToManageReports(const QWidget* screen, ReportCapText text) {
  ConfirmRequest request{std::move(text.title), std::move(text.text), QStringLiteral("Manage Reports")};
  request.style = ConfirmStyle::Filled;
  co_return co_await confirm(screen, std::move(request));
}

QString describeReportFailure(std::exception_ptr error) {
  return QStringLiteral("Report generation failed: ") + failureNoticeText(std::move(error));
}

// An exception from the build is thrown again at the co_await, inside the try, and becomes the
// text in failure, while savedPath and photosLeftOut stay as they were made. describe is called
// within the handler because current_exception is null outside it.
QCoro::Task<BuiltReport> reportOrFailure(QCoro::Task<ReportResult> build,
                                         std::function<QString(std::exception_ptr)> describe) {
  BuiltReport built;
  try {
    const ReportResult result = co_await std::move(build);
    built.savedPath = result.savedPath();
    built.photosLeftOut = result.photosLeftOut();
  } catch (...) {
    built.failure = describe(std::current_exception());
  }
  co_return built;
}

QCoro::Task<std::optional<BuiltReport>> buildReportWithProgress(
    QWidget* screen, CompanyConfigService* company, std::function<QCoro::Task<BuiltReport>(ReportStatus)> build,
    QString preparing) {
  QPointer<QWidget> self(screen);
  co_await offerCompanyProfileSetup(screen, company);
  // nullopt means the screen went away, here before anything was built and further down after the
  // build. A failed build comes back as a BuiltReport with its failure, or as an exception.
  if (!self) co_return std::nullopt;
  // The dialog this export opened, closed through its own handle whatever
  // else is on top by then.
  const std::shared_ptr<StatusProgress> progress = showStatusProgress(screen, std::move(preparing));
  BuiltReport built;
  // An exception that build lets through is passed on to the caller, but the dialog is closed
  // first, or it would stay open with nothing left to close it.
  try {
    built = co_await build(progress->statusCallback());
  } catch (...) {
    progress->close();
    throw;
  }
  // Closed before the screen is checked, so the dialog goes even when the screen is already gone.
  progress->close();
  if (!self) co_return std::nullopt;
  co_return built;
}

// An empty list gives 4000 ms, one photo or more 10000 ms, which leaves time to read about them.
std::chrono::milliseconds reportExportedNoticeDuration(const QStringList& photosLeftOut) {
  return photosLeftOut.isEmpty() ? std::chrono::milliseconds(std::chrono::seconds(4))
                                 : std::chrono::milliseconds(std::chrono::seconds(10));
}

QCoro::Task<std::optional<ShareOrSaveOutcome>> offerSavedReport(QWidget* screen, QString path, QString title,
                                                                QString exported, QStringList photosLeftOut) {
  QPointer<QWidget> self(screen);
  const ShareOrSaveOutcome outcome = co_await shareOrSaveReport(self, std::move(path), std::move(title));
  if (!self) co_return std::nullopt;
  // Failed gets no notice here and is only returned, so the caller learns of it from the outcome.
  if (outcome != ShareOrSaveOutcome::Failed) {
    hideNotice(screen);
    showNotice(screen, reportExportedNotice(exported, photosLeftOut), std::nullopt,
               reportExportedNoticeDuration(photosLeftOut));
  }
  co_return outcome;
}

QCoro::Task<> showJobPastReports(const QWidget* context, long long jobId, ReportGenerationsRepository* reports,
                                 PastReportsSheetLook look) {
  // The builder owns look but holds reports as a bare pointer, which must still be valid when the
  // sheet is built. With null the list is made by its constructor without a repository.
  DialogBuilder builder = [jobId, reports, look = std::move(look)](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("pastReportsSheet"));
    // As tall as its rows (it grows as they load), up to 85 % of the window.
    sheet->setGreatestHeightShare(85);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(look.barMargins);
    // A negative barSpacing keeps the layout's default spacing; 0 is a real value and leaves no
    // gap.
    if (look.barSpacing >= 0) bar->setSpacing(look.barSpacing);
    QToolButton* close = makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), look.closeName, sheet);
    auto* title = new QLabel(QStringLiteral("Past Reports"), sheet);
    title->setObjectName(look.titleName);
    setTextStyle(title, TextStyle::Title);
    bar->addWidget(close);
    bar->addWidget(title, 1);
    sheet->body()->addLayout(bar);
    PastExportsListConfig config;
    config.jobId = jobId;
    config.moduleType = look.moduleType;
    config.emptyText = look.emptyText;
    config.embedded = false;
    auto* list = reports ? new PastExportsList(config, *reports, sheet) : new PastExportsList(config, sheet);
    list->setObjectName(QStringLiteral("pastExportsList"));
    sheet->body()->addWidget(list, 1);
    // The sheet is the connection's context as well as its capture, so the lambda cannot run on a
    // sheet already deleted.
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet]() { sheet->dismiss(); });
    return sheet;
  };
  co_await showSheet(context, std::move(builder));
}

}  // namespace tw
