#include "modules/draft_survey/widgets/ds_job_sheets.h"

#include "core/async/tasks.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_texts.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/sync_indicators.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

QCoro::Task<std::optional<DsJobAction>> showDsJobActionsSheet(const QWidget* context, const DsJob& job,
                                                              bool includeDelete, bool includeExport) {
  QCoro::Task<std::optional<JobSheetAction>> asking =
      showJobActionsSheet(context, job.name, includeDelete, includeExport, true);
  const std::optional<JobSheetAction> action = co_await std::move(asking);
  if (!action) co_return std::nullopt;
  switch (*action) {
    case JobSheetAction::Export: co_return DsJobAction::export_;
    case JobSheetAction::Copy: co_return DsJobAction::copy;
    case JobSheetAction::Delete: co_return DsJobAction::delete_;
  }
  co_return std::nullopt;
}

DsSyncSheetTexts DsSyncSheetTexts::of(const DsJob& job, const SyncState& state, bool sheetBusy, TimePoint now) {
  DsSyncSheetTexts texts;
  const QString vessel = job.vessel.value_or(QString()).trimmed();
  texts.title = vessel.isEmpty() ? job.name : vessel;
  texts.status = state.statusOf(job.id);
  const std::optional<JobSyncRecord> record = state.recordOf(job.id);
  const std::optional<TimePoint> lastSynced = record && record->syncedAt ? record->syncedAt : job.cloudSyncedAt;
  const std::optional<QString> device = record ? record->fromDevice : std::nullopt;
  const std::optional<QString> error = record ? record->error : job.cloudError;
  const bool settled = texts.status == JobSyncStatus::synced || texts.status == JobSyncStatus::conflictResolved;
  if (!settled) texts.reason = syncErrorReason(error);
  texts.busy = sheetBusy || state.phase() == SyncPhase::syncing || texts.status == JobSyncStatus::syncing;
  if (texts.status == JobSyncStatus::syncing) {
    texts.stateLine = QStringLiteral("Syncing…");
  } else if (texts.status == JobSyncStatus::waiting) {
    texts.stateLine = QStringLiteral("Waiting to sync");
  } else if (!lastSynced) {
    texts.stateLine = QStringLiteral("Not synced yet");
  } else {
    texts.stateLine = QStringLiteral("Last synced ") + lastSyncedLabel(*lastSynced, now);
    if (device && !device->isEmpty()) texts.stateLine += QStringLiteral(" from ") + *device;
  }
  return texts;
}

DsSyncSheet::DsSyncSheet(DsJob job, QWidget* parent)
    : DsSyncSheet(
          std::move(job), SyncState::instance(), [] { return SyncEngine::instance().syncNow(); }, parent) {}

DsSyncSheet::DsSyncSheet(DsJob job, SyncState& state, SyncRunner runner, QWidget* parent)
    : QWidget(parent), job_(std::move(job)), state_(&state), syncNow_(std::move(runner)) {
  setObjectName(QStringLiteral("dsSyncSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 4, 24, 16);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  icon_ = new SyncGlyphIcon(JobSyncStatus::waiting, 22, this);
  icon_->setObjectName(QStringLiteral("statusSyncGlyphIcon"));
  header->addWidget(icon_, 0, Qt::AlignVCenter);
  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setWordWrap(true);
  setTextStyle(titleLabel_, TextStyle::Title);
  header->addWidget(titleLabel_, 1);
  column->addLayout(header);
  stateLabel_ = new QLabel(this);
  stateLabel_->setObjectName(QStringLiteral("stateLabel"));
  stateLabel_->setTextFormat(Qt::PlainText);
  stateLabel_->setWordWrap(true);
  column->addWidget(stateLabel_);
  reasonLabel_ = new QLabel(this);
  reasonLabel_->setObjectName(QStringLiteral("reasonLabel"));
  reasonLabel_->setTextFormat(Qt::PlainText);
  reasonLabel_->setWordWrap(true);
  setTextColor(reasonLabel_, colors().error);
  column->addWidget(reasonLabel_);
  column->addSpacing(8);
  syncButton_ = new QPushButton(this);
  syncButton_->setObjectName(QStringLiteral("syncNowButton"));
  syncButton_->setMinimumHeight(44);
  setButtonStyle(syncButton_, ButtonStyle::Filled);
  column->addWidget(syncButton_);
  connect(syncButton_, &QPushButton::clicked, this, [this] { runAndForget(syncNow()); });
  connect(&state, &SyncState::changed, this, &DsSyncSheet::render);
  render();
}

void DsSyncSheet::render() {
  if (!state_) return;
  texts_ = DsSyncSheetTexts::of(job_, *state_, busy_);
  icon_->setVisible(texts_.status.has_value());
  if (texts_.status) icon_->setStatus(*texts_.status);
  titleLabel_->setText(texts_.title);
  stateLabel_->setText(texts_.stateLine);
  reasonLabel_->setText(texts_.reason.value_or(QString()));
  reasonLabel_->setVisible(texts_.reason.has_value());
  syncButton_->setText(texts_.busy ? QStringLiteral("Syncing…") : QStringLiteral("Sync now"));
  syncButton_->setEnabled(!texts_.busy);
}

QCoro::Task<> DsSyncSheet::syncNow() {
  if (busy_) co_return;
  busy_ = true;
  render();
  QPointer<DsSyncSheet> self(this);
  SyncRunner runner = syncNow_;
  try {
    co_await runner();
  } catch (...) {
    if (self) {
      self->busy_ = false;
      self->render();
    }
    throw;
  }
  if (self) {
    self->busy_ = false;
    self->render();
  }
}

QCoro::Task<> showDsSyncSheet(const QWidget* context, const DsJob& job, SyncState& state,
                              DsSyncSheet::SyncRunner syncNow) {
  QPointer<SyncState> watched(&state);
  DialogBuilder builder = [job, watched, syncNow](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("dsSyncBottomSheet"));
    if (watched) sheet->body()->addWidget(new DsSyncSheet(job, *watched, syncNow, sheet));
    return sheet;
  };
  co_await showSheet(context, std::move(builder));
}

QCoro::Task<> showDsSyncSheet(const QWidget* context, const DsJob& job) {
  DsSyncSheet::SyncRunner runner = [] { return SyncEngine::instance().syncNow(); };
  QCoro::Task<> showing = showDsSyncSheet(context, job, SyncState::instance(), std::move(runner));
  co_await std::move(showing);
}

}  // namespace tw
