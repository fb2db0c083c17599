#include "modules/draft_survey/widgets/ds_merged_changes_banner.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace tw {

DsMergedChangesBanner::DsMergedChangesBanner(SyncState& state, std::function<void()> acknowledge, QWidget* parent)
    : QFrame(parent), state_(&state), acknowledge_(std::move(acknowledge)) {
  setObjectName(QStringLiteral("mergedChangesBannerFrame"));
  setStyleSheet(
      QStringLiteral("#mergedChangesBannerFrame { background: %1; }").arg(colors().surfaceContainerHigh.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("mergeIconLabel"));
  icon->setPixmap(Icons::pixmap(QStringLiteral("merge_type"), 24, colors().primary));
  row->addWidget(icon, 0, Qt::AlignVCenter);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("mergedChangesLabel"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  setTextColor(text_, colors().onSurface);
  row->addWidget(text_, 1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("acknowledgeMergeButton"));
  setButtonStyle(ok_, ButtonStyle::Tonal);
  row->addWidget(ok_, 0, Qt::AlignVCenter);
  connect(ok_, &QPushButton::clicked, this, [this]() {
    if (acknowledge_) acknowledge_();
  });
  connect(&state, &SyncState::changed, this, &DsMergedChangesBanner::render);
  render();
}

QString DsMergedChangesBanner::sentence(const std::vector<ConflictNotice>& notices) {
  QStringList merged;
  QStringList kept;
  for (const ConflictNotice& notice : notices) {
    (notice.kind == ConflictNotice::Kind::keptAfterDelete ? kept : merged) << notice.vessel;
  }
  const auto jobs = [](qsizetype n) { return n == 1 ? QStringLiteral("job") : QStringLiteral("jobs"); };
  QStringList sentences;
  if (!merged.isEmpty()) {
    sentences << QStringLiteral(
                     "Changes merged on %1 %2 — %3. Both devices had edits; everything is in the entry "
                     "history.")
                     .arg(merged.size())
                     .arg(jobs(merged.size()))
                     .arg(merged.join(QStringLiteral(", ")));
  }
  if (!kept.isEmpty()) {
    sentences << QStringLiteral("Delete undone on %1 %2 — %3. %4 changed on another device and kept.")
                     .arg(kept.size())
                     .arg(jobs(kept.size()))
                     .arg(kept.join(QStringLiteral(", ")))
                     .arg(kept.size() == 1 ? QStringLiteral("It was") : QStringLiteral("They were"));
  }
  return sentences.join(QLatin1Char(' '));
}

QString DsMergedChangesBanner::text() const { return isHidden() ? QString() : text_->text(); }

void DsMergedChangesBanner::render() {
  const std::vector<ConflictNotice> notices = state_ ? state_->conflictNotices() : std::vector<ConflictNotice>{};
  if (notices.empty()) {
    hide();
    return;
  }
  text_->setText(sentence(notices));
  show();
}

}  // namespace tw
