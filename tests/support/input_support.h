#pragma once
// Input as the window system delivers it, for the tests of the desktop's
// input rules (and text typed in any script): the mouse wheel turned over a widget (to the deepest widget
// under the pointer, spontaneous, so Qt hands it on and gives focus as it does
// for the user) and keys pressed on a window (to whatever widget of it holds
// the focus, or the window itself).

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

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

// The centre of widget in its window's coordinates.
inline QPoint centreInWindow(const QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }
// Where widget stands in its window's coordinates.
inline QRect rectInWindow(const QWidget* widget) {
  return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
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

// Text typed on widget's window, key by key, into whatever holds the focus.
// The keys follow each other at once, as a barcode scanner types them.
inline void typeOnWindow(QWidget* widget, const QString& text) {
  for (const QChar c : text) QTest::keyClick(activeWindowOf(widget), c.toLatin1());
}

// A scan typed on widget's window as a scanner types it: its characters and
// the Return that ends it gap milliseconds apart by the window system's
// clock, however long a busy machine takes to deliver them (the first key's
// time is the window system's own, the others follow it).
inline void scanOnWindow(QWidget* widget, const QString& code, int gap = 8) {
  struct FirstKeyTime : QObject {
    ulong time = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && time == 0) time = static_cast<QKeyEvent*>(event)->timestamp();
      return false;
    }
  } first;
  qApp->installEventFilter(&first);
  QTest::keyClick(activeWindowOf(widget), code.at(0).toLatin1());
  qApp->removeEventFilter(&first);
  ulong at = first.time;
  const auto key = [&](int keyCode, const QString& text) {
    at += static_cast<ulong>(gap);
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : widget->window();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, keyCode, Qt::NoModifier, text);
      event.setTimestamp(at);
      QSpontaneKeyEvent::setSpontaneous(&event);
      qApp->notify(to, &event);
    }
    QCoreApplication::processEvents();
  };
  for (qsizetype i = 1; i < code.size(); ++i) key(QTest::asciiToKey(code.at(i).toLatin1()), code.mid(i, 1));
  key(Qt::Key_Return, QStringLiteral("\r"));
}

// Text typed on widget's window by hand: a key every gap milliseconds (at
// least; a busy machine only makes the hand slower), after a pause of that
// length. "\n" is Return.
inline void typeByHand(QWidget* widget, const QString& text, int gap = 60) {
  for (const QChar c : text) {
    QTest::qWait(gap);
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(activeWindowOf(widget), Qt::Key_Return);
    } else {
      QTest::keyClick(activeWindowOf(widget), c.toLatin1());
    }
  }
}

// A left click at a point of window (in its coordinates), delivered as the
// window system delivers it: whatever widget lies on top there takes it.
inline void clickOnWindowAt(QWidget* window, QPoint at) {
  QTest::mouseClick(window->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    window->mapTo(window->window(), at));
}

// A left click through the window at the centre of target: a widget drawn
// over target (a notice, say) would take it.
inline void clickThroughWindow(QWidget* target) { clickOnWindowAt(target->window(), centreInWindow(target)); }

// A double click as the window system delivers it when the first click opens
// a window of its own (a sheet): the first press and release go to window at
// inWindow, the second ones 100 ms later to the window that then stands
// there, second() (the sheet), at the same place on the screen.
inline void doubleClickOpeningAWindow(QWidget* window, QPoint inWindow, const std::function<QWidget*()>& second) {
  static ulong clock = 50'000'000;
  clock += 100'000;
  QWindow* first = window->window()->windowHandle();
  const QPoint global = window->window()->mapToGlobal(inWindow);
  qt_handleMouseEvent(first, QPointF(inWindow), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, static_cast<int>(clock));
  qt_handleMouseEvent(first, QPointF(inWindow), QPointF(global), Qt::NoButton, Qt::LeftButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, static_cast<int>(clock + 60));
  QCoreApplication::processEvents();
  QWidget* then = second ? second() : nullptr;
  QWindow* target = then ? then->window()->windowHandle() : first;
  const QPointF local = target->mapFromGlobal(QPointF(global));
  qt_handleMouseEvent(target, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      Qt::NoModifier, static_cast<int>(clock + 100));
  qt_handleMouseEvent(target, local, QPointF(global), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, static_cast<int>(clock + 160));
  QCoreApplication::processEvents();
}

// Types text into widget one character at a time as a keyboard layout would,
// also characters that QTest::keyClicks cannot (full-width digits, other
// scripts): each as a key press and release carrying the character.
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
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
