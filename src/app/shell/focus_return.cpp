#include "shell/focus_return.h"

#include "shell/route.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>

namespace tw {
namespace {

// Rows rebuilt from data carry their item's key in this property.
constexpr const char* kFocusKeyProperty = "key";

// The page or dialog of the navigator that shows widget; null for a widget
// of no route (Qt's own dialogs keep Qt's ways).
QWidget* rootOf(QWidget* widget) {
  if (!widget) return nullptr;
  if (Route* route = Route::of(widget)) {
    if (QWidget* shown = route->widget(); shown && (shown == widget || shown->isAncestorOf(widget))) return shown;
  }
  return nullptr;
}

bool inPopup(const QWidget* widget) {
  const Qt::WindowType type = widget->window()->windowType();
  return type == Qt::Popup || type == Qt::ToolTip;
}

// What has the keyboard focus in window: the application's focus while the
// window is active, else the control the window gives it to when it is.
QWidget* focusIn(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == window) return focus;
  return window ? window->focusWidget() : nullptr;
}

bool takesFocus(const QWidget* widget) {
  const QWidget* proxy = widget->focusProxy() ? widget->focusProxy() : widget;
  return widget->isEnabled() && proxy->focusPolicy() != Qt::NoFocus;
}

bool usableIn(const QWidget* widget, const QWidget* root) {
  return widget && root->isAncestorOf(widget) && widget->isVisibleTo(root) && takesFocus(widget);
}

// The widget's object name when no other widget under within bears it.
QString uniqueName(const QWidget* widget, const QWidget* within) {
  const QString name = widget->objectName();
  if (name.isEmpty()) return {};
  return within->findChildren<QWidget*>(name).size() == 1 ? name : QString();
}

QWidget* uniqueVisible(const QWidget* within, const QString& name, const QWidget* root) {
  QWidget* found = nullptr;
  for (QWidget* w : within->findChildren<QWidget*>(name)) {
    if (!w->isVisibleTo(root)) continue;
    if (found) return nullptr;
    found = w;
  }
  return found;
}

FocusTarget describe(QWidget* control, QWidget* root) {
  FocusTarget target;
  target.control = control;
  if (!control || !root || control == root) return target;
  for (QWidget* w = control; w && w != root; w = w->parentWidget()) {
    const QString key = focusKey(w);
    if (key.isEmpty()) continue;
    target.key = key;
    if (w != control) target.name = uniqueName(control, w);
    return target;
  }
  target.name = uniqueName(control, root);
  return target;
}

// A control that acts on a press: the pressed widget or the nearest parent
// that takes the focus, bears a key or is a button. A press on the empty
// space of a scroll area acts on nothing.
QWidget* actorAt(QWidget* widget) {
  for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(w)) return nullptr;
    if (w->focusPolicy() != Qt::NoFocus || !focusKey(w).isEmpty() || qobject_cast<QAbstractButton*>(w)) return w;
  }
  return nullptr;
}

class FocusReturn final : public QObject {
 public:
  explicit FocusReturn(QApplication* app) : QObject(app) {
    setObjectName(QStringLiteral("focusReturn"));
    app->installEventFilter(this);
    connect(app, &QApplication::focusChanged, this, &FocusReturn::focusChanged);
  }

  static QPointer<FocusReturn>& installed() {
    static QPointer<FocusReturn> instance;
    return instance;
  }

  FocusTarget opener(QWidget* root) const {
    if (!root) return {};
    // The focus is still on its way back to a control (a sheet closed and a
    // question opens at once): that control opened what opens now.
    for (const Waiting& w : waiting_) {
      if (w.root == root && !w.target.isEmpty()) return w.target;
    }
    if (touched_ && touched_ != root && root->isAncestorOf(touched_) && touched_->isVisibleTo(root))
      return describe(touched_, root);
    QWidget* focus = root->focusWidget();
    if (focus && focus != root && root->isAncestorOf(focus)) return describe(focus, root);
    return {};
  }

  void giveBack(QWidget* root, const FocusTarget& target) {
    if (!root) return;
    forget(root);
    if (target.isEmpty()) {
      QWidget* focus = focusIn(root->window());
      if (!focus || (focus != root && !root->isAncestorOf(focus))) park(root);
      return;
    }
    waiting_.append(Waiting{root, target, nullptr});
    settle(root, true);
  }

  void forget(QWidget* root) {
    waiting_.removeIf([root](const Waiting& w) { return !w.root || w.root == root; });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: pressed(widget, static_cast<QMouseEvent*>(event)); break;
      case QEvent::KeyPress:
        // A control typed into acts as much as one pressed: Enter in a field
        // opens a question as a click on a button does.
        if (!inPopup(widget) && widget->focusPolicy() != Qt::NoFocus && rootOf(widget)) touched_ = widget;
        break;
      case QEvent::Hide:
        if (!widget->isWindow()) hidden(widget);
        break;
      case QEvent::Show:
      case QEvent::EnabledChange:
        if (!waiting_.isEmpty() && !widget->isWindow()) shown(widget);
        break;
      case QEvent::WindowActivate:
        if (!waiting_.isEmpty() && widget->isWindow()) activated(widget);
        break;
      default: break;
    }
    return false;
  }

 private:
  // A control the focus is to come back to on root, and what holds the focus
  // meanwhile (root itself, or what Qt gave it to while switching pages).
  struct Waiting {
    QPointer<QWidget> root;
    FocusTarget target;
    QPointer<QWidget> holder;
  };

  Waiting* waitingFor(const QWidget* root) {
    if (!root) return nullptr;
    for (Waiting& w : waiting_) {
      if (w.root == root) return &w;
    }
    return nullptr;
  }

  void pressed(QWidget* widget, const QMouseEvent* mouse) {
    // Qt hands an unused press on to the parents: the first, deepest one
    // names the control.
    if (mouse->timestamp() == pressTime_ && pressedWidget_ && widget->isAncestorOf(pressedWidget_)) return;
    pressTime_ = mouse->timestamp();
    pressedWidget_ = widget;
    if (inPopup(widget)) return;
    if (QWidget* root = rootOf(widget)) forget(root);
    if (QWidget* actor = actorAt(widget)) touched_ = actor;
  }

  void hidden(QWidget* widget) {
    QWidget* window = widget->window();
    QWidget* focus = focusIn(window);
    if (!focus || (focus != widget && !widget->isAncestorOf(focus))) return;
    QWidget* root = rootOf(focus);
    if (!root || root == widget || widget->isAncestorOf(root) || !root->isVisible()) return;
    Waiting* wait = waitingFor(root);
    if (!wait) {
      waiting_.append(Waiting{root, describe(focus, root), nullptr});
      wait = &waiting_.last();
    } else if (focus != wait->holder) {
      wait->target = describe(focus, root);
    }
    // A stack about to show another page moves the focus into it next.
    if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
      switching_ = stack;
      QTimer::singleShot(0, this, [this]() { switching_ = nullptr; });
    }
    park(root);
    queueSettle(root);
  }

  void shown(QWidget* widget) {
    QWidget* root = rootOf(widget);
    if (const Waiting* wait = waitingFor(root); wait && (!wait->target.key.isEmpty() || !wait->target.name.isEmpty()))
      queueSettle(root);
  }

  void activated(QWidget* window) {
    const QList<Waiting> waiting = waiting_;
    for (const Waiting& wait : waiting) {
      if (!wait.root || wait.root->window() != window) continue;
      // The screen gave the focus to a control of its own since (a refused
      // entry's field, the field a scan goes into) while the window waited
      // for the window system: that choice stands.
      QWidget* chosen = window->focusWidget();
      if (wait.holder && chosen && chosen != wait.holder && chosen != wait.root && usableIn(chosen, wait.root)) {
        forget(wait.root);
        continue;
      }
      settle(wait.root, true);
    }
  }

  void focusChanged(QWidget* old, QWidget* now) {
    if (!now) {
      lostFocus();
      return;
    }
    QWidget* root = rootOf(now);
    if (!inPopup(now)) {
      if (now != root) touched_ = now;
      focused_ = now;
      focusedRoot_ = root;
      focusedTarget_ = root ? describe(now, root) : FocusTarget{};
    }
    if (restoring_ > 0 || !root) return;
    // A focused control that was disabled passed the focus on: it waits for
    // the control to be enabled again instead.
    if (old && !old->isEnabled() && !old->isWindow() && root != old && rootOf(old) == root) {
      if (!waitingFor(root)) waiting_.append(Waiting{root, describe(old, root), nullptr});
      park(root);
      return;
    }
    Waiting* wait = waitingFor(root);
    if (!wait || now == root || now == wait->holder) return;
    if (switching_ && switching_->isAncestorOf(now)) {
      wait->holder = now;
      queueSettle(root);
      return;
    }
    if (findFocusTarget(root, wait->target) == now) {
      wait->holder = now;
      return;
    }
    forget(root);
  }

  // The focus went nowhere: the window was left, or the focused control was
  // deleted. Only the second one waits for the control to come back.
  void lostFocus() {
    if (restoring_ > 0) return;
    QPointer<QWidget> gone = focused_;
    QPointer<QWidget> root = focusedRoot_;
    const FocusTarget target = focusedTarget_;
    if (!root || gone == root) return;
    QTimer::singleShot(0, this, [this, gone, root, target]() {
      // A control still standing had its focus taken on purpose.
      if (!root || !root->isVisible() || QApplication::focusWidget()) return;
      if (gone && root->isAncestorOf(gone) && gone->isVisible()) return;
      if (QApplication::activeWindow() != root->window()) return;
      if (!waitingFor(root)) waiting_.append(Waiting{root, target, nullptr});
      settle(root, true);
    });
  }

  void park(QWidget* root) {
    if (Waiting* wait = waitingFor(root)) wait->holder = root;
    ++restoring_;
    root->setFocus(Qt::OtherFocusReason);
    --restoring_;
  }

  void queueSettle(QWidget* root) {
    for (const QPointer<QWidget>& queued : settleQueue_) {
      if (queued == root) return;
    }
    settleQueue_ << QPointer<QWidget>(root);
    if (settleScheduled_) return;
    settleScheduled_ = true;
    QTimer::singleShot(0, this, [this]() {
      settleScheduled_ = false;
      const QList<QPointer<QWidget>> roots = std::move(settleQueue_);
      settleQueue_.clear();
      for (const QPointer<QWidget>& root : roots) {
        if (root) settle(root, false);
      }
    });
  }

  // The focus goes to the control root waits for when it is there; else it
  // stays on root (always when parkAnyway, otherwise when what Qt gave it to
  // meanwhile has it).
  void settle(QWidget* root, bool parkAnyway) {
    Waiting* wait = waitingFor(root);
    if (!wait || !root->isVisible()) return;
    QWidget* focus = focusIn(root->window());
    if (QWidget* target = findFocusTarget(root, wait->target)) {
      wait->holder = target;
      if (focus != target) {
        ++restoring_;
        target->setFocus(Qt::OtherFocusReason);
        --restoring_;
      }
      return;
    }
    const bool heldElsewhere = focus && focus != root && focus == wait->holder && root->isAncestorOf(focus);
    if (parkAnyway || heldElsewhere) park(root);
  }

  QList<Waiting> waiting_;
  QPointer<QWidget> touched_;
  QPointer<QWidget> focused_;
  QPointer<QWidget> focusedRoot_;
  FocusTarget focusedTarget_;
  QPointer<QStackedWidget> switching_;
  QPointer<QWidget> pressedWidget_;
  quint64 pressTime_ = 0;
  QList<QPointer<QWidget>> settleQueue_;
  bool settleScheduled_ = false;
  int restoring_ = 0;
};

}  // namespace

void setFocusKey(QWidget* control, const QString& key) {
  if (control) control->setProperty(kFocusKeyProperty, key);
}

QString focusKey(const QWidget* control) {
  return control ? control->property(kFocusKeyProperty).toString() : QString();
}

QWidget* findFocusTarget(QWidget* root, const FocusTarget& target) {
  if (!root) return nullptr;
  if (usableIn(target.control, root)) return target.control;
  if (!target.key.isEmpty()) {
    // The last one made: a row drawn anew stands after the one it replaces
    // until that one is deleted.
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (focusKey(w) != target.key || !w->isVisibleTo(root)) continue;
      QWidget* inner = target.name.isEmpty() ? nullptr : uniqueVisible(w, target.name, root);
      if (usableIn(inner, root)) {
        found = inner;
      } else if (usableIn(w, root)) {
        found = w;
      }
    }
    return found;
  }
  if (!target.name.isEmpty()) {
    QWidget* named = uniqueVisible(root, target.name, root);
    return usableIn(named, root) ? named : nullptr;
  }
  return nullptr;
}

FocusTarget focusOpener(QWidget* root) {
  FocusReturn* keeper = FocusReturn::installed();
  return keeper ? keeper->opener(root) : describe(root ? root->focusWidget() : nullptr, root);
}

void returnFocus(QWidget* root, const FocusTarget& target) {
  if (FocusReturn* keeper = FocusReturn::installed()) {
    keeper->giveBack(root, target);
  } else if (QWidget* found = findFocusTarget(root, target)) {
    found->setFocus(Qt::OtherFocusReason);
  }
}

void forgetFocusReturn(QWidget* root) {
  if (FocusReturn* keeper = FocusReturn::installed()) keeper->forget(root);
}

void installFocusReturn(QApplication& app) {
  if (FocusReturn::installed()) return;
  FocusReturn::installed() = new FocusReturn(&app);
}

}  // namespace tw
