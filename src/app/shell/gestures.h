#pragma once
// Desktop forms of the touch gestures the screens use. Each gesture and its
// desktop stand-in reach the same code (trigger / refresh):
//  - swipe a row to act on it: drag the row sideways past 40 % of its width,
//    or right-click it and choose the action; a row may carry a second
//    action for a drag from its leading edge (towards the right);
//  - pull a list down to refresh: drag the list down at its top, or press F5
//    while the screen shows;
//  - long press: right-click (or the Menu key).
//
// Pass callbacks that do not outlive their screen: a plain lambda calling a
// member coroutine ([this] { return load(); }) rather than a coroutine lambda
// whose captures would die with the gesture object.

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QProgressBar;
class QWidget;

namespace tw {

class LongPress final : public QObject {
  Q_OBJECT
 public:
  // action receives the position in target's coordinates.
  static LongPress* attach(QWidget* target, std::function<void(QPoint)> action);
  void trigger(QPoint pos = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LongPress(QWidget* target, std::function<void(QPoint)> action);
  QWidget* target_;
  std::function<void(QPoint)> action_;
};

struct SwipeAction {
  QString label;     // also the context menu entry ("Delete")
  QString iconName;  // drawn on the band revealed while dragging
  bool destructive = true;
  std::function<void()> run;
  // The band's colours; invalid: error (destructive) or primary, with their
  // foreground.
  QColor background{};
  QColor foreground{};
};

class SwipeToAct final : public QObject {
  Q_OBJECT
 public:
  // One action, run by a drag either way.
  static SwipeToAct* attach(QWidget* row, SwipeAction action);
  // A drag towards the left (from the trailing edge) runs trailing; one
  // towards the right runs leading, or nothing when there is none. The
  // context menu lists leading first, then trailing.
  static SwipeToAct* attachDirectional(QWidget* row, SwipeAction trailing, std::optional<SwipeAction> leading);
  // Runs the (trailing) action, as a completed swipe or the context entry do.
  void trigger();
  // Runs the leading action, if any.
  void triggerLeading();
  // The context menu last opened on the row (tests choose from it).
  QMenu* menu() const { return menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SwipeToAct(QWidget* row, SwipeAction action, bool directional, std::optional<SwipeAction> leading);
  // The action a drag of dx runs (none for a leading drag without one).
  const SwipeAction* actionFor(int dx) const;
  void updateBand(int dx);
  void openMenu(QPoint globalPos);

  QWidget* row_;
  SwipeAction action_;
  bool directional_ = false;
  std::optional<SwipeAction> leading_;
  QLabel* band_ = nullptr;
  QPointer<QMenu> menu_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool dragging_ = false;
};

class PullToRefresh final : public QObject {
  Q_OBJECT
 public:
  using Refresh = std::function<QCoro::Task<>()>;
  static constexpr int kPullDistance = 64;

  PullToRefresh(QAbstractScrollArea* area, Refresh refresh);

  // Starts a refresh unless one runs; the indicator shows until it ends.
  void refresh();
  bool isRefreshing() const { return refreshing_; }

 Q_SIGNALS:
  void refreshingChanged(bool refreshing);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> run();
  void setRefreshing(bool refreshing);

  QAbstractScrollArea* area_;
  Refresh refresh_;
  QProgressBar* indicator_;
  QPoint pressPos_;
  bool pressedAtTop_ = false;
  bool pulled_ = false;
  bool refreshing_ = false;
};

}  // namespace tw
