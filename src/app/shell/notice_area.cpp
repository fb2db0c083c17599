#include "shell/notice_area.h"

#include "shell/navigator.h"
#include "shell/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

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
  text_->setText(notice.text);
  action_->setVisible(notice.action.has_value());
  if (notice.action) action_->setText(notice.action->label);
  shown_ << notice.text;
  const auto duration = notice.duration;
  current_ = std::move(notice);
  place();
  show();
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

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize && isVisible()) place();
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
  setGeometry((host_->width() - width) / 2, host_->height() - height - kMargin, width, height);
}

void showNotice(const QWidget* context, const QString& text, std::optional<NoticeAction> action,
                std::chrono::milliseconds duration) {
  if (NoticeArea* area = NoticeArea::of(context)) area->showNotice(Notice{text, std::move(action), duration});
}

void hideNotice(const QWidget* context) {
  if (NoticeArea* area = NoticeArea::of(context)) area->hideCurrent();
}

}  // namespace tw
