#pragma once
// The parts every module's past job detail is made of: the "Reactivate"
// button under the job, the "Reports" section listing the job's saved
// reports, and the reactivation itself (ask, reactivate, back to the home).
// The module passes in what differs: its question, its report kind and empty
// text, its own reactivation and its home's route.

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QMargins;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tw {

class PastExportsList;
class ReportGenerationsRepository;
class ScreenFrame;

// The detail's frame: "Past Job" in its title bar until the job's name takes
// its place, as plain text.
ScreenFrame* fillPastJobFrame(QWidget* screen);

// A column without margins or spacing: the module adds its pages to layout,
// then the "Reactivate" bar.
struct PastJobDetailBody {
  QWidget* widget = nullptr;
  QVBoxLayout* layout = nullptr;
};
PastJobDetailBody makePastJobDetailBody();
// Adds the "Reactivate" button (see below) in a bar with margins to the body.
QPushButton* addReactivateBar(const PastJobDetailBody& body, const QMargins& margins);
// A click on the button runs onReactivate; each time the screen is placed
// on the navigator, onPlaced takes the route's argument.
void connectPastJobDetail(QWidget* screen, QPushButton* reactivate, std::function<void()> onReactivate,
                          std::function<void()> onPlaced);

// The summary card's heading: the job's name ("jobNameLabel"), plain title
// text, wrapped.
QLabel* makeJobNameHeading(const QString& name, QWidget* parent);
// A summary row's label: muted, in a column 110 px wide.
QLabel* makeSummaryKey(const QString& label, QWidget* parent);

// "Reactivate" with the refresh mark, filled, named "reactivateButton".
QPushButton* makeReactivateButton(QWidget* parent);
// While reactivating the button reads "Reactivating…" and takes no clicks.
void showReactivating(QPushButton* button, bool reactivating);

struct PastReportsSection {
  long long jobId = 0;
  QString moduleType;  // the report kind saved reports are filed under
  QString emptyText;
  ReportGenerationsRepository* reports = nullptr;  // null: the shared repository
};

// Adds the "Reports" heading and the job's saved reports in a card to
// layout, as children of content, then a stretch.
PastExportsList* addPastReportsSection(QWidget* content, QVBoxLayout* layout, const PastReportsSection& section);

struct ReactivateSteps {
  // What the job keeps, closing the "Reactivate this job?" question.
  QString keptText;
  // Reactivates the job; the failure's notice, or none on success.
  std::function<QCoro::Task<std::optional<QString>>()> reactivate;
  QString homeRoute;  // popped back to (or to the first route when not below)
};

// Asks with confirmReactivateJob, reactivates and returns to the home; a failure stays on the screen as
// a notice.
QCoro::Task<> reactivatePastJob(QWidget* screen, ReactivateSteps steps);

}  // namespace tw
