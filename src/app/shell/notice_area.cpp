#include "shell/notice_area.h"

#include "shell/navigator.h"
#include "shell/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QWindow>

#include <algorithm>

namespace tw {
namespace {
constexpr int kMaxWidth = 600;
constexpr int kMargin = 16;
}  // namespace

NoticeArea::NoticeArea(QWidget* host) : QWidget(host), host_(host) {
  setObjectName(QStringLiteral("noticeArea"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 6, 8, 6);
  layout->setSpacing(8);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("noticeTextLabel"));
  text_->setWordWrap(true);
  setTextStyle(text_, TextStyle::Body);
  setTextColor(text_, colors().onInverseSurface);
  action_ = new QPushButton(this);
  action_->setObjectName(QStringLiteral("noticeActionButton"));
  action_->setFlat(true);
  action_->setCursor(Qt::PointingHandCursor);
  action_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                        "padding: 8px 12px; font-weight: 600; }")
                             .arg(colors().inversePrimary.name()));
  layout->addWidget(text_, 1);
  layout->addWidget(action_, 0);
  setMinimumHeight(48);
  hide();

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &NoticeArea::hideCurrent);
  connect(action_, &QPushButton::clicked, this, [this]() { triggerAction(); });
  host->installEventFilter(this);
}

NoticeArea* NoticeArea::of(const QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  return navigator ? navigator->noticeArea() : nullptr;
}

void NoticeArea::showNotice(Notice notice) {
  timer_.stop();
  notice.duration = std::max(notice.duration, kNoticeDuration);
  text_->setText(notice.text);
  action_->setVisible(notice.action.has_value());
  if (notice.action) action_->setText(notice.action->label);
  shown_ << notice.text;
  const auto duration = notice.duration;
  current_ = std::move(notice);
  place();
  show();
  followOwner();
  raise();
  timer_.start(duration);
}

void NoticeArea::hideCurrent() {
  timer_.stop();
  current_.reset();
  hide();
}

bool NoticeArea::triggerAction() {
  if (!current_ || !current_->action) return false;
  // Hide first: the action may show a notice of its own.
  const auto run = current_->action->run;
  hideCurrent();
  if (run) run();
  return true;
}

void NoticeArea::setOverlayOwner(QWidget* owner) {
  if (owner == owner_) return;
  if (owner_) owner_->removeEventFilter(this);
  if (host_ && host_->window() != host_) host_->window()->removeEventFilter(this);
  owner_ = owner;
  if (owner) {
    // A window of its own rather than a child of the dialog, so the dialog's
    // own widgets stay what a look through its children finds.
    setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    owner->installEventFilter(this);
    // The host's window may move while the notice stands over it.
    if (host_) host_->window()->installEventFilter(this);
    followOwner();
  } else {
    setParent(host_);
    clearMask();
  }
  // Reparenting hides the area; a notice still due shows again in its new
  // place.
  if (current_) {
    place();
    show();
    followOwner();
    raise();
  }
}

void NoticeArea::followOwner() {
  // Transient for the dialog: kept above it, and outside the reach of its
  // modality.
  if (!owner_ || !isWindow()) return;
  QWindow* own = windowHandle();
  QWindow* dialog = owner_->windowHandle();
  if (own && dialog && own->transientParent() != dialog) own->setTransientParent(dialog);
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (isVisible() && host_ && (watched == host_ || watched == host_->window()) &&
      (type == QEvent::Resize || type == QEvent::Move)) {
    place();
  }
  // A dialog shown after the notice must not cover it; one placed anew (it
  // follows the window) takes the notice along.
  if (watched == owner_ && type == QEvent::Show) {
    followOwner();
    if (isVisible()) {
      place();
      raise();
    }
  }
  if (watched == owner_ && (type == QEvent::Resize || type == QEvent::Move) && isVisible()) place();
  return QWidget::eventFilter(watched, event);
}

void NoticeArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 4, 4);
  painter.fillPath(path, colors().inverseSurface);
}

void NoticeArea::place() {
  if (!host_) return;
  const int width = std::min(kMaxWidth, host_->width() - 2 * kMargin);
  const int height = std::max(minimumHeight(), layout()->heightForWidth(width));
  QPoint topLeft((host_->width() - width) / 2, host_->height() - height - kMargin);
  if (isWindow()) {
    topLeft = host_->mapToGlobal(topLeft);
    // Over a sheet at the window's foot the notice stands just above the
    // sheet where there is room, so the sheet's own buttons stay in reach.
    if (owner_) {
      const QRect sheet = owner_->geometry();
      const int top = host_->mapToGlobal(QPoint(0, 0)).y();
      const QRect wanted(topLeft, QSize(width, height));
      if (sheet.intersects(wanted) && sheet.top() - kMargin - height >= top + kMargin)
        topLeft.setY(sheet.top() - kMargin - height);
    }
  }
  setGeometry(QRect(topLeft, QSize(width, height)));
  // A window of its own has no translucent corners without a compositor: a
  // mask rounds them.
  static const bool masks = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (isWindow() && masks) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, height), 4, 4);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
}

void showNotice(const QWidget* context, const QString& text, std::optional<NoticeAction> action,
                std::chrono::milliseconds duration) {
  if (NoticeArea* area = NoticeArea::of(context)) area->showNotice(Notice{text, std::move(action), duration});
}

void hideNotice(const QWidget* context) {
  if (NoticeArea* area = NoticeArea::of(context)) area->hideCurrent();
}

}  // namespace tw
