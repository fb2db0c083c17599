#include "modules/stowage/screens/stow_export_screen.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/write_failure.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/export/widgets/share_or_save_report.h"
#include "modules/stowage/screens/stow_export_controller.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "shared/jobs/widgets/report_export.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/elided_text_label.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace tw {
namespace {

QLabel* iconLabel(QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setFixedSize(24, 24);
  return icon;
}

}  // namespace

StowExportScreen::StowExportScreen(StowExportController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowExportController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowExportScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Export & Reports"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("stowExport"), {16, 16, 16, 24}, 8);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  // The Loading Plan with its switch.
  QFrame* planCard = makeCard(QStringLiteral("loadingPlanCardFrame"), content);
  auto* planLayout = new QVBoxLayout(planCard);
  planLayout->setContentsMargins(0, 0, 0, 8);
  planLayout->setSpacing(0);
  loadingPlan_ = new StowListTile(QStringLiteral("Loading Plan"), QString(), planCard);
  loadingPlan_->setObjectName(QStringLiteral("loadingPlanTile"));
  loadingPlanIcon_ = iconLabel(loadingPlan_);
  loadingPlan_->setLeading(loadingPlanIcon_);
  planLayout->addWidget(loadingPlan_);
  auto* sweepRow = new QWidget(planCard);
  auto* sweepLayout = new QHBoxLayout(sweepRow);
  sweepLayout->setContentsMargins(52, 4, 16, 4);
  auto* sweepTexts = new QVBoxLayout;
  sweepTexts->setSpacing(2);
  auto* sweepTitle = new QLabel(QStringLiteral("Include SF sweep table"), sweepRow);
  sweepTitle->setObjectName(QStringLiteral("sweepTitleLabel"));
  setTextStyle(sweepTitle, TextStyle::Body);
  auto* sweepLine = new QLabel(QStringLiteral("Working table - usually OFF for client copies"), sweepRow);
  sweepLine->setObjectName(QStringLiteral("sweepSubtitleLabel"));
  setTextStyle(sweepLine, TextStyle::Small);
  setTextColor(sweepLine, colors().onSurfaceVariant);
  sweepTexts->addWidget(sweepTitle);
  sweepTexts->addWidget(sweepLine);
  sweepLayout->addLayout(sweepTexts, 1);
  sweep_ = new QCheckBox(sweepRow);
  sweep_->setObjectName(QStringLiteral("includeSweepCheckBox"));
  sweep_->setAccessibleName(sweepTitle->text());
  sweepLayout->addWidget(sweep_, 0, Qt::AlignVCenter);
  planLayout->addWidget(sweepRow);
  column->addWidget(planCard);

  stowagePlan_ = new StowListTile(QStringLiteral("Stowage Plan"), QString());
  stowagePlan_->setObjectName(QStringLiteral("stowagePlanTile"));
  stowagePlanIcon_ = iconLabel(stowagePlan_);
  stowagePlan_->setLeading(stowagePlanIcon_);
  column->addWidget(makeCardWith(stowagePlan_, QStringLiteral("stowagePlanCardFrame"), content));

  column->addWidget(
      makeSectionLabel(QStringLiteral("Past Reports"), QStringLiteral("pastReportsHeadingLabel"), content));
  pastLayout_ = new QVBoxLayout;
  pastLayout_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(pastLayout_);
  column->addStretch(1);

  pages_ = new LoadStatePages(QStringLiteral("loadPagesStackedWidget"));
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  connect(loadingPlan_, &StowListTile::clicked, this, [this]() { runAndForget(exportDocument(true)); });
  connect(stowagePlan_, &StowListTile::clicked, this, [this]() { runAndForget(exportDocument(false)); });
  connect(sweep_, &QCheckBox::toggled, this, [this](bool on) {
    controller_->setIncludeSweep(on);
    render();  // a refused change springs back
  });
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &StowExportScreen::takeJob);
  connect(controller_, &StowExportController::changed, this, &StowExportScreen::render);
  render();
}

void StowExportScreen::takeJob() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) runAndForget(controller_->load());
}

QCoro::Task<> StowExportScreen::exportDocument(bool loadingPlan) {
  QPointer<StowExportScreen> self(this);
  if (!controller_->beginExport(loadingPlan)) co_return;
  bool saved = false;
  std::optional<QString> failure;
  try {
    saved = co_await runExport(loadingPlan);
  } catch (...) {
    failure = QStringLiteral("Export failed: ") + failureNoticeText(std::current_exception());
  }
  if (!self) co_return;
  // Whatever happened, the rows and the switch take input again.
  if (failure) showNotice(this, *failure);
  co_await controller_->finishExport(saved);
}

QCoro::Task<bool> StowExportScreen::runExport(bool loadingPlan) {
  QPointer<StowExportScreen> self(this);
  if (const std::optional<QString> limit = controller_->limitNotice()) {
    hideNotice(this);
    showNotice(this, *limit, std::nullopt, std::chrono::seconds(4));
    co_return false;
  }
  StowExportController* c = controller_;
  const std::optional<BuiltReport> outcome = co_await buildReportWithProgress(
      this, c->company(), [c, loadingPlan](ReportStatus status) { return c->build(loadingPlan, std::move(status)); },
      QStringLiteral("Preparing..."));
  if (!self || !outcome) co_return false;
  if (!outcome->savedPath) {
    showNotice(this, outcome->failure);
    co_return false;
  }
  const ShareOrSaveOutcome shared =
      co_await shareOrSaveReport(self.data(), *outcome->savedPath, StowExportController::title(loadingPlan));
  // A failed copy keeps its own notice; the document itself is saved.
  if (!self || shared == ShareOrSaveOutcome::Failed) co_return true;
  hideNotice(this);
  showNotice(this, StowExportController::title(loadingPlan) + QStringLiteral(" exported"));
  co_return true;
}

void StowExportScreen::renderRow(StowListTile* row, QLabel* icon, bool ready, const QString& readyIcon,
                                 const QString& readyLine, const QString& gapsLine) {
  row->setEnabled(ready);
  icon->setPixmap(Icons::pixmap(ready ? readyIcon : QStringLiteral("block"), 24,
                                ready ? colors().primary : colors().onSurfaceVariant));
  row->subtitleLabel()->setFullText(ready ? readyLine : gapsLine);
  row->subtitleLabel()->setVisible(true);
}

void StowExportScreen::render() {
  if (controller_->isLoading()) {
    pages_->showLoading();
    return;
  }
  const bool planReady = controller_->planGaps().isEmpty();
  const bool finalReady = controller_->finalGaps().isEmpty();
  renderRow(loadingPlan_, loadingPlanIcon_, planReady, QStringLiteral("insights"),
            QStringLiteral("Proposed distribution from the PLAN dataset"),
            StowExportController::reason(controller_->planGaps()));
  renderRow(stowagePlan_, stowagePlanIcon_, finalReady, QStringLiteral("check_circle"),
            QStringLiteral("Final cargo plan with diagram and signatures"),
            StowExportController::reason(controller_->finalGaps()));
  {
    const QSignalBlocker block(sweep_);
    sweep_->setChecked(controller_->includeSweep());
  }
  // While an export runs the controller refuses every tap; the switch springs back.
  sweep_->setEnabled(planReady);

  if (!pastExports_ || shownRefresh_ != controller_->refreshCount()) {
    // A new list reads the records again.
    if (pastExports_) pastExports_->deleteLater();
    shownRefresh_ = controller_->refreshCount();
    PastExportsListConfig config{controller_->job()->id, QStringLiteral("stowage"),
                                 pastExportsEmptyText(QStringLiteral("stowage"), true), true};
    pastExports_ = new PastExportsList(std::move(config), *controller_->reports(), this);
    pastExports_->setObjectName(QStringLiteral("pastExportsList"));
    pastExports_->setProperty("listKey", QStringLiteral("past_%1").arg(shownRefresh_));
    pastLayout_->addWidget(pastExports_);
  }
  pages_->showContent();
}

}  // namespace tw
