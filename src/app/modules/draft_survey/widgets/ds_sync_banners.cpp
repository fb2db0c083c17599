#include "modules/draft_survey/widgets/ds_sync_banners.h"

#include "core/sync/sync_state.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

DsSyncBanners::DsSyncBanners(QWidget* body, std::function<void()> reload, SyncState* state, QWidget* parent)
    : QWidget(parent), state_(state ? *state : SyncState::instance()), reload_(std::move(reload)) {
  setObjectName(QStringLiteral("dsSyncBanners"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("syncBannerFrame"));
  banner_->setAutoFillBackground(true);
  QPalette palette = banner_->palette();
  palette.setColor(QPalette::Window, colors().secondaryContainer);
  banner_->setPalette(palette);
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(12);
  auto* icon = new QLabel(banner_);
  icon->setPixmap(Icons::pixmap(QStringLiteral("download"), 20, colors().onSecondaryContainer));
  text_ = new QLabel(banner_);
  text_->setObjectName(QStringLiteral("syncBannerLabel"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  setTextColor(text_, colors().onSecondaryContainer);
  auto* later = new QPushButton(QStringLiteral("Later"), banner_);
  later->setObjectName(QStringLiteral("laterButton"));
  setButtonStyle(later, ButtonStyle::Text);
  auto* reloadButton = new QPushButton(QStringLiteral("Reload"), banner_);
  reloadButton->setObjectName(QStringLiteral("reloadButton"));
  setButtonStyle(reloadButton, ButtonStyle::Text);
  row->addWidget(icon);
  row->addWidget(text_, 1);
  row->addWidget(later);
  row->addWidget(reloadButton);
  layout->addWidget(banner_);
  body->setParent(this);
  layout->addWidget(body, 1);
  connect(later, &QPushButton::clicked, this, [this]() {
    if (!jobId_) return;
    const auto pending = state_.pendingUpdates();
    if (const auto found = pending.find(*jobId_); found != pending.end())
      putOff_ = std::make_unique<PendingUpdate>(found->second);
    render();
  });
  connect(reloadButton, &QPushButton::clicked, this, [this]() {
    if (reload_) reload_();
  });
  connect(&state_, &SyncState::changed, this, &DsSyncBanners::render);
  render();
}

DsSyncBanners::~DsSyncBanners() = default;

void DsSyncBanners::setJobId(std::optional<long long> jobId) {
  jobId_ = jobId;
  render();
}

bool DsSyncBanners::isBannerShown() const { return !banner_->isHidden(); }

void DsSyncBanners::render() {
  std::optional<PendingUpdate> pending;
  if (jobId_) {
    const auto all = state_.pendingUpdates();
    if (const auto found = all.find(*jobId_); found != all.end()) pending = found->second;
  }
  if (!pending || (putOff_ && *putOff_ == *pending)) {
    banner_->hide();
    return;
  }
  text_->setText(QStringLiteral("Updated on ") + pending->device.value_or(QStringLiteral("another device")) +
                 QStringLiteral(" — reload to see the changes"));
  banner_->show();
}

}  // namespace tw
