#include "shell/notice_area.h"

#include "shell/navigator.h"
#include "shell/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QTabBar>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace tw {
namespace {
constexpr int kMaxWidth = 600;
constexpr int kMargin = 16;
// Between a notice and the controls it stands above.
constexpr int kControlGap = 8;
// The notice's layout margins; its action button stands inside the right one.
constexpr QMargins kNoticeMargins{16, 6, 8, 6};

// A widget the surveyor presses or types into. Any other widget that takes
// clicks counts only while it is small (a row, a swatch), not a whole page
// that takes the focus from its fields.
bool isControl(const QWidget* widget) {
  if (qobject_cast<const QScrollBar*>(widget)) return false;
  // A panel pinned above a page's actions is read whole: the notice stands
  // above it (ScreenFrame::pinAbove).
  if (widget->property(kNoticeStandsClearProperty).toBool()) return true;
  if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
      qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
      qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget)) {
    return true;
  }
  return (widget->focusPolicy() & Qt::ClickFocus) && widget->height() <= 120;
}

// The smallest top of the controls under area (in host's coordinates) that do
// not scroll: what lies in a scroll area moves with it, and a click on it
// passes through the notice anyway. INT_MAX when there is none.
int topOfControlsUnder(const QWidget* parent, const QWidget* host, const QRect& area,
                       const QList<const QWidget*>& skip) {
  int top = INT_MAX;
  for (const QObject* object : parent->children()) {
    const auto* child = qobject_cast<const QWidget*>(object);
    if (!child || child->isWindow() || child->isHidden() || skip.contains(child) ||
        child->testAttribute(Qt::WA_TransparentForMouseEvents) || qobject_cast<const QAbstractScrollArea*>(child)) {
      continue;
    }
    const QRect inHost(child->mapTo(host, QPoint(0, 0)), child->size());
    if (!inHost.intersects(area)) continue;
    if (isControl(child)) {
      top = std::min(top, inHost.top());
    } else {
      top = std::min(top, topOfControlsUnder(child, host, area, skip));
    }
  }
  return top;
}

}  // namespace

NoticeArea::NoticeArea(QWidget* host) : QWidget(host), host_(host) {
  setObjectName(QStringLiteral("noticeArea"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kNoticeMargins);
  layout->setSpacing(8);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("noticeTextLabel"));
  text_->setWordWrap(true);
  setTextStyle(text_, TextStyle::Body);
  setTextColor(text_, colors().onInverseSurface);
  actionSlot_ = new QWidget(this);
  actionSlot_->setObjectName(QStringLiteral("noticeActionSlotWidget"));
  action_ = new QPushButton(host);
  action_->setObjectName(QStringLiteral("noticeActionButton"));
  action_->setFlat(true);
  action_->setCursor(Qt::PointingHandCursor);
  action_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                        "padding: 8px 12px; font-weight: 600; }")
                             .arg(colors().inversePrimary.name()));
  action_->hide();
  layout->addWidget(text_, 1);
  layout->addWidget(actionSlot_, 0);
  setMinimumHeight(48);
  hide();
  passPointer();

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &NoticeArea::hideCurrent);
  // After the page's own layout has run.
  refit_.setSingleShot(true);
  refit_.setInterval(0);
  connect(&refit_, &QTimer::timeout, this, [this]() {
    if (isVisible()) place();
  });
  connect(action_, &QPushButton::clicked, this, [this]() { triggerAction(); });
  host->installEventFilter(this);
}

NoticeArea::~NoticeArea() {
  // While the area is a child of the window its action button is a sibling.
  if (action_ && action_->parentWidget() != this) delete action_.data();
}

NoticeArea* NoticeArea::of(const QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  return navigator ? navigator->noticeArea() : nullptr;
}

void NoticeArea::showNotice(Notice notice) {
  timer_.stop();
  notice.duration = std::max(notice.duration, kNoticeDuration);
  text_->setText(notice.text);
  if (notice.action) action_->setText(notice.action->label);
  actionSlot_->setVisible(notice.action.has_value());
  actionSlot_->setFixedSize(notice.action ? action_->sizeHint() : QSize(0, 0));
  shown_ << notice.text;
  const auto duration = notice.duration;
  current_ = std::move(notice);
  place();
  show();
  passPointer();
  followOwner();
  raise();
  timer_.start(duration);
}

void NoticeArea::hideCurrent() {
  timer_.stop();
  current_.reset();
  hide();
}

void NoticeArea::refit() {
  if (isVisible()) refit_.start();
}

QPushButton* NoticeArea::actionButton() const { return action_.data(); }

bool NoticeArea::holds(const QWidget* widget) const {
  if (!widget) return false;
  return widget == this || isAncestorOf(widget) || (action_ && (widget == action_ || action_->isAncestorOf(widget)));
}

void NoticeArea::passPointer() {
  // A child of the window lets every click through to the widgets beneath;
  // its action button is a sibling standing over it. A window of its own
  // (over a dialog) is let through by the window system, unless it has an
  // action: it then stands clear of the dialog instead.
  setAttribute(Qt::WA_TransparentForMouseEvents, !isWindow());
  if (isWindow() && windowHandle()) {
    windowHandle()->setFlag(Qt::WindowTransparentForInput, !(current_ && current_->action));
  }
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
    action_->setParent(this);
    owner->installEventFilter(this);
    // The host's window may move while the notice stands over it.
    if (host_) host_->window()->installEventFilter(this);
    followOwner();
  } else {
    setParent(host_);
    action_->setParent(host_);
    clearMask();
  }
  passPointer();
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

bool NoticeArea::event(QEvent* event) {
  switch (event->type()) {
    // The action button goes and comes with the notice, and stays above it.
    case QEvent::Show:
    case QEvent::ZOrderChange: placeAction(); break;
    case QEvent::Hide:
      if (action_->parentWidget() != this) action_->hide();
      break;
    case QEvent::WinIdChange: passPointer(); break;
    default: break;
  }
  return QWidget::event(event);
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
  if (!isWindow()) topLeft = clearOfControls(QRect(topLeft, QSize(width, height))).topLeft();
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
  placeAction();
}

QRect NoticeArea::clearOfControls(QRect wanted) const {
  // Lifted at most to the middle of the window: a page whose controls reach
  // higher keeps the notice at its foot, where clicks pass through it.
  const QRect foot = wanted;
  const QList<const QWidget*> skip{this, action_.data()};
  for (int lifts = 0; lifts < 8; ++lifts) {
    const int top = topOfControlsUnder(host_, host_, wanted, skip);
    if (top == INT_MAX) return wanted;
    wanted.moveBottom(top - kControlGap - 1);
    if (wanted.top() < host_->height() / 2) return foot;
  }
  return foot;
}

void NoticeArea::placeAction() {
  if (!current_ || !current_->action || !isVisible()) {
    action_->hide();
    return;
  }
  const QSize size = action_->sizeHint();
  QPoint topLeft(width() - kNoticeMargins.right() - size.width(), (height() - size.height()) / 2);
  if (action_->parentWidget() != this) topLeft += pos();
  action_->setGeometry(QRect(topLeft, size));
  action_->show();
  action_->raise();
}

void showNotice(const QWidget* context, const QString& text, std::optional<NoticeAction> action,
                std::chrono::milliseconds duration) {
  if (NoticeArea* area = NoticeArea::of(context)) area->showNotice(Notice{text, std::move(action), duration});
}

void hideNotice(const QWidget* context) {
  if (NoticeArea* area = NoticeArea::of(context)) area->hideCurrent();
}

}  // namespace tw
