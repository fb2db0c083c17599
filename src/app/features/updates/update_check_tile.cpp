#include "features/updates/update_check_tile.h"

#include "core/async/tasks.h"
#include "core/updates/update_service.h"
#include "features/updates/update_banner.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

UpdateCheckTile::UpdateCheckTile(UpdateStatus status, bool checking, std::function<void()> onCheck,
                                 std::function<void()> onUpdate, QWidget* parent)
    : QFrame(parent), onCheck_(std::move(onCheck)) {
  setObjectName(QStringLiteral("updateCheckTile"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setCardStyle(this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(16);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("updateIconLabel"));
  row->addWidget(icon_);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(QStringLiteral("Check for updates"), this);
  title_->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title_, TextStyle::Body);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
  setTextStyle(subtitle_, TextStyle::Small);
  setTextColor(subtitle_, colors().onSurfaceVariant);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);

  progress_ = new ProgressCircle(20, this);
  progress_->setObjectName(QStringLiteral("checkingProgressCircle"));
  update_ = new QPushButton(QStringLiteral("Update"), this);
  update_->setObjectName(QStringLiteral("updateButton"));
  setButtonStyle(update_, ButtonStyle::Text);
  refresh_ = new QLabel(this);
  refresh_->setObjectName(QStringLiteral("refreshIconLabel"));
  refresh_->setPixmap(Icons::pixmap(QStringLiteral("refresh"), 22, colors().onSurfaceVariant));
  row->addWidget(progress_);
  row->addWidget(update_);
  row->addWidget(refresh_);
  connect(update_, &QPushButton::clicked, this, [this]() {
    if (onUpdate_) onUpdate_();
  });
  setState(std::move(status), checking, std::move(onUpdate));
}

UpdateCheckTile* UpdateCheckTile::forService(UpdateService& service, QWidget* parent) {
  auto* tile = new UpdateCheckTile(
      service.status(), service.checking(), [&service]() { runAndForget(service.checkNow()); }, {}, parent);
  QPointer<UpdateCheckTile> guard(tile);
  auto sync = [guard, &service]() {
    if (!guard) return;
    std::function<void()> onUpdate;
    if (service.status().state == UpdateState::updateAvailable && UpdateBanner::canOpen(service.status().url)) {
      const std::optional<QString> url = service.status().url;
      onUpdate = [guard, url]() {
        if (guard) runAndForget(UpdateBanner::openUpdateUrl(guard, url));
      };
    }
    guard->setState(service.status(), service.checking(), std::move(onUpdate));
  };
  QObject::connect(&service, &UpdateService::statusChanged, tile, sync);
  QObject::connect(&service, &UpdateService::checkingChanged, tile, sync);
  sync();
  return tile;
}

QString UpdateCheckTile::subtitleText(const UpdateStatus& status, bool checking) {
  if (checking) return QStringLiteral("Checking…");
  switch (status.state) {
    case UpdateState::unknown: return QStringLiteral("Tap to check for updates");
    case UpdateState::upToDate: return QStringLiteral("Up to date");
    case UpdateState::updateAvailable:
      return QStringLiteral("Version %1 available").arg(status.remote.value_or(QString()));
    case UpdateState::checkFailed: return QStringLiteral("Could not check for updates");
  }
  return {};
}

QString UpdateCheckTile::subtitle() const { return subtitle_->text(); }

void UpdateCheckTile::setState(UpdateStatus status, bool checking, std::function<void()> onUpdate) {
  status_ = std::move(status);
  checking_ = checking;
  onUpdate_ = std::move(onUpdate);
  const bool available = status_.state == UpdateState::updateAvailable;
  filledIcon_ = available;
  icon_->setPixmap(available ? Icons::pixmap(QStringLiteral("system_update"), 24, colors().primary)
                             : Icons::pixmap(QStringLiteral("system_update"), 24, colors().onSurfaceVariant));
  subtitle_->setText(subtitleText(status_, checking_));
  const bool offerUpdate = !checking_ && available && onUpdate_;
  progress_->setVisible(checking_);
  update_->setVisible(offerUpdate);
  refresh_->setVisible(!checking_ && !offerUpdate);
  // Busy, not disabled: a disabled widget hands its keyboard focus to the
  // next control, where the surveyor's next Space would act on something else.
  setCursor(checking_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setTextColor(title_, checking_ ? colors().onSurfaceVariant : colors().onSurface);
}

void UpdateCheckTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && !checking_ && rect().contains(event->position().toPoint()) && onCheck_) {
    onCheck_();
  }
}

void UpdateCheckTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      !checking_ && onCheck_) {
    onCheck_();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace tw
