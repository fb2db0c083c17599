#include "shell/gestures.h"

#include "core/async/tasks.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>

namespace tw {

LongPress::LongPress(QWidget* target, std::function<void(QPoint)> action)
    : QObject(target), target_(target), action_(std::move(action)) {
  target->installEventFilter(this);
}

LongPress* LongPress::attach(QWidget* target, std::function<void(QPoint)> action) {
  return new LongPress(target, std::move(action));
}

void LongPress::trigger(QPoint pos) {
  if (action_) action_(pos);
}

bool LongPress::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_ && event->type() == QEvent::ContextMenu) {
    trigger(static_cast<QContextMenuEvent*>(event)->pos());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

SwipeToAct::SwipeToAct(QWidget* row, SwipeAction action, bool directional, std::optional<SwipeAction> leading)
    : QObject(row), row_(row), action_(std::move(action)), directional_(directional), leading_(std::move(leading)) {
  row->installEventFilter(this);
}

SwipeToAct* SwipeToAct::attach(QWidget* row, SwipeAction action) {
  return new SwipeToAct(row, std::move(action), false, std::nullopt);
}

SwipeToAct* SwipeToAct::attachDirectional(QWidget* row, SwipeAction trailing, std::optional<SwipeAction> leading) {
  return new SwipeToAct(row, std::move(trailing), true, std::move(leading));
}

void SwipeToAct::trigger() {
  updateBand(0);
  if (action_.run) action_.run();
}

void SwipeToAct::triggerLeading() {
  updateBand(0);
  if (leading_ && leading_->run) leading_->run();
}

const SwipeAction* SwipeToAct::actionFor(int dx) const {
  if (!directional_ || dx < 0) return &action_;
  return leading_ ? &*leading_ : nullptr;
}

void SwipeToAct::updateBand(int dx) {
  if (dx == 0) {
    if (band_) band_->hide();
    return;
  }
  if (!band_) {
    band_ = new QLabel(row_);
    band_->setObjectName(QStringLiteral("swipeBandLabel"));
    band_->setAlignment(Qt::AlignCenter);
    band_->setAutoFillBackground(true);
  }
  const SwipeAction* action = actionFor(dx);
  if (!action) {
    band_->hide();
    return;
  }
  QColor background = action->destructive ? colors().error : colors().primary;
  QColor foreground = action->destructive ? colors().onError : colors().onPrimary;
  if (action->background.isValid()) background = action->background;
  if (action->foreground.isValid()) foreground = action->foreground;
  QPalette p = band_->palette();
  p.setColor(QPalette::Window, background);
  band_->setPalette(p);
  band_->setPixmap(Icons::pixmap(action->iconName, 24, foreground));
  const int width = std::min(std::abs(dx), row_->width());
  band_->setGeometry(dx > 0 ? 0 : row_->width() - width, 0, width, row_->height());
  band_->show();
  band_->raise();
}

void SwipeToAct::openMenu(QPoint globalPos) {
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(row_);
  menu_->setObjectName(QStringLiteral("swipeActionMenu"));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  if (leading_) {
    QAction* lead = menu_->addAction(Icons::icon(leading_->iconName, leading_->destructive ? colors().error : QColor()),
                                     leading_->label);
    lead->setObjectName(QStringLiteral("swipeLeadingAction"));
    connect(lead, &QAction::triggered, this, &SwipeToAct::triggerLeading);
  }
  QAction* act =
      menu_->addAction(Icons::icon(action_.iconName, action_.destructive ? colors().error : QColor()), action_.label);
  act->setObjectName(QStringLiteral("swipeAction"));
  connect(act, &QAction::triggered, this, &SwipeToAct::trigger);
  menu_->popup(globalPos);  // not exec(): no nested event loop
}

bool SwipeToAct::eventFilter(QObject* watched, QEvent* event) {
  if (watched != row_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ContextMenu: openMenu(static_cast<QContextMenuEvent*>(event)->globalPos()); return true;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        pressed_ = true;
        dragging_ = false;
        pressPos_ = mouse->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      if (!pressed_) break;
      const int dx = static_cast<QMouseEvent*>(event)->position().toPoint().x() - pressPos_.x();
      if (!dragging_ && std::abs(dx) > 12) dragging_ = true;
      if (dragging_) {
        updateBand(dx);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressed_) break;
      pressed_ = false;
      if (!dragging_) break;
      dragging_ = false;
      const int dx = static_cast<QMouseEvent*>(event)->position().toPoint().x() - pressPos_.x();
      updateBand(0);
      if (std::abs(dx) >= std::max(48, row_->width() * 2 / 5)) {
        if (!directional_ || dx < 0)
          trigger();
        else
          triggerLeading();
      }
      return true;  // a drag is not a click
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Refresh refresh)
    : QObject(area), area_(area), refresh_(std::move(refresh)) {
  indicator_ = new QProgressBar(area);
  indicator_->setObjectName(QStringLiteral("refreshIndicatorProgressBar"));
  indicator_->setRange(0, 0);
  indicator_->setTextVisible(false);
  indicator_->setFixedHeight(4);
  indicator_->hide();
  area->viewport()->installEventFilter(this);
  area->installEventFilter(this);
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), area, nullptr, nullptr, Qt::WindowShortcut);
  f5->setObjectName(QStringLiteral("refreshShortcut"));
  connect(f5, &QShortcut::activated, this, &PullToRefresh::refresh);
}

void PullToRefresh::refresh() {
  if (refreshing_) return;
  runAndForget(run());
}

QCoro::Task<> PullToRefresh::run() {
  QPointer<PullToRefresh> self(this);
  Refresh refresh = refresh_;  // the frame keeps its own copy
  setRefreshing(true);
  std::exception_ptr error;
  try {
    if (refresh) co_await refresh();
  } catch (...) {
    error = std::current_exception();
  }
  if (self) self->setRefreshing(false);
  if (error) std::rethrow_exception(error);
}

void PullToRefresh::setRefreshing(bool refreshing) {
  if (refreshing_ == refreshing) return;
  refreshing_ = refreshing;
  indicator_->setGeometry(0, 0, area_->width(), 4);
  indicator_->setVisible(refreshing);
  if (refreshing) indicator_->raise();
  Q_EMIT refreshingChanged(refreshing);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) {
    indicator_->setGeometry(0, 0, area_->width(), 4);
    return false;
  }
  if (watched != area_->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QScrollBar* bar = area_->verticalScrollBar();
      pressedAtTop_ = mouse->button() == Qt::LeftButton && (!bar || bar->value() == bar->minimum());
      pulled_ = false;
      pressPos_ = mouse->position().toPoint();
      break;
    }
    case QEvent::MouseMove:
      if (pressedAtTop_ &&
          static_cast<QMouseEvent*>(event)->position().toPoint().y() - pressPos_.y() >= kPullDistance) {
        pulled_ = true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (pressedAtTop_ && pulled_) refresh();
      pressedAtTop_ = false;
      pulled_ = false;
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tw
