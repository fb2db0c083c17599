#pragma once
// Input as the window system delivers it, for the tests of the desktop's
// input rules: the mouse wheel turned over a widget (to the deepest widget
// under the pointer, spontaneous, so Qt hands it on and gives focus as it does
// for the user) and keys pressed on a window (to whatever widget of it holds
// the focus, or the window itself).

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace tw::test {

// One notch of the wheel is 120; a negative delta turns it towards the user
// (the page scrolls down).
inline void turnWheel(QWidget* over, int angleDelta = -120) {
  QWidget* window = over->window();
  const QPoint inWindow = over->mapTo(window, over->rect().center());
  QWidget* target = window->childAt(inWindow);
  if (!target) target = window;
  const QPointF local = target->mapFrom(window, QPointF(inWindow));
  QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QCoreApplication::instance()->notify(target, &wheel);
}

// The window of widget, shown and active, so that keys reach its focus.
inline QWindow* activeWindowOf(QWidget* widget) {
  QWidget* window = widget->window();
  window->show();
  QApplication::setActiveWindow(window);
  for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i) QTest::qWait(5);
  return window->windowHandle();
}

// A key pressed and released on widget's window, as the keyboard does it.
inline void pressOnWindow(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(activeWindowOf(widget), key, modifiers);
}

// The controls of root that Tab is to reach: shown, enabled and taking the
// focus from Tab (a control handing its focus to another counts as that one).
inline QList<QWidget*> tabStopsOf(const QWidget* root) {
  QList<QWidget*> stops;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->isWindow() || w->window() != root->window() || w->focusProxy()) continue;
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << w;
  }
  return stops;
}

// Tab pressed on start's window until the focus is back on start, at most
// limit times: the controls that had the focus, start first. Never back on
// start: the last entry is not start.
inline QList<QWidget*> tabRoundFrom(QWidget* start, int limit = 200) {
  start->setFocus(Qt::TabFocusReason);
  QList<QWidget*> walk{QApplication::focusWidget()};
  for (int i = 0; i < limit; ++i) {
    pressOnWindow(start, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    if (focused == walk.first()) return walk;
    walk << focused;
  }
  return walk;
}

}  // namespace tw::test
