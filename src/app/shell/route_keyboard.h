#pragma once
// Where keys and clicks go while the navigator's routes open and close.
//
// Dialogs and sheets are windows of their own: the window system (and a window
// manager, when one runs) decides which window has the keyboard, a little
// after the program asked, and a key or a click that arrives meanwhile goes
// wherever the keyboard or the pointer was. At a surveyor's pace — a barcode
// scanner types a whole code within a few milliseconds — that moment matters.
// So, for every navigator:
//
// - A click beside an open dialog or sheet (on the dimmed page, or on a
//   dialog under it) never takes the keyboard from it: the window system
//   would give the keyboard to the window clicked, which the dialog blocks,
//   and every key would be lost until the dialog itself was clicked.
// - When a dialog or sheet closes, the keyboard is handed to the window below
//   before the dialog leaves the screen (it holds the keyboard until the
//   window system has given it the focus). The keys that arrive before the
//   screen below has taken the dialog's answer (its code waiting on the
//   dialog resumes on the next turn of the event loop) are kept, wherever they
//   reached — the closed dialog among them — and handed in their order to the
//   control that has the keyboard once it has: a scan that starts with the
//   click answering a question arrives whole, after the screen emptied or
//   filled its field for the answer.
// - A question (a dialog or sheet with no field of its own) opened from a
//   text field keeps what is typed while it shows — a scan arriving during
//   the question — and hands it to that field once the question is answered:
//   the characters, and the Return that ends them. A Return typed on its own
//   answers the question as always.
// - A click that opens, closes or reveals a page, a dialog or a sheet ends
//   there: the second click of a double click (a press within the
//   double-click time and distance of the first) never acts on what appeared
//   under the pointer.

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWindow;

namespace tw {

class Navigator;
class Route;

class RouteKeyboard final : public QObject {
 public:
  explicit RouteKeyboard(Navigator* navigator);
  ~RouteKeyboard() override;

  // The navigator placed or closed a route: a click that caused it ends here.
  void routesChanged();
  // route (a dialog or sheet) opened over opener, the control that opened it.
  void dialogOpened(Route* route, QWidget* opener);
  // A dialog or sheet is about to leave the screen; below is the page or
  // dialog the keyboard goes back to.
  void dialogClosing(QWidget* dialog, QWidget* below);
  // It has closed and given its result.
  void dialogClosed(QWidget* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusWindowChanged(QWindow* now);
  void releaseGrab();
  bool keyPressed(QWidget* target, QKeyEvent* key);
  bool keyReleased(QWidget* target, QKeyEvent* key);
  bool mousePressed(QWidget* target, QMouseEvent* mouse);
  bool mouseReleased(QWidget* target, QMouseEvent* mouse);
  // The control that should have the keyboard now: the focus of the route on
  // top.
  QWidget* keyboardHome() const;
  // Whether widget stands in a window of this navigator (the main window or
  // one of its dialogs and sheets), shown or just closed.
  bool isOurs(const QWidget* widget) const;
  // A key as typed, kept to be handed on later.
  struct Key {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    int count;
  };
  static Key copyOf(const QKeyEvent* event);
  // Keeps a press for the question that holds typing, when it is typing.
  bool hold(const Key& key);
  // Hands on what the question kept and the keys that arrived while the
  // screen below took its answer.
  void handOn(QPointer<QLineEdit> field, QString typed);
  static void send(QWidget* to, const Key& key);

  Navigator* navigator_;

  // The question that keeps what is typed while it shows, and for whom.
  QPointer<QWidget> holdingDialog_;
  QPointer<QLineEdit> holdingFor_;
  QString held_;
  bool heldEnded_ = false;
  QList<int> heldKeys_;
  // The window holding the keyboard while the focus comes to it.
  QPointer<QWidget> grabbing_;
  bool grabSettled_ = false;
  // Between a dialog's closing and the screen's taking its answer.
  bool keepingKeys_ = false;
  QList<Key> kept_;

  // The last press that reached a control, and whether the routes changed
  // since.
  quint64 lastPressTime_ = 0;
  QPoint lastPressAt_;
  // Where that press went first (Qt hands a press nobody took on to the
  // parents: the same press, seen again).
  QPointer<QWidget> lastPressed_;
  bool routesChangedSincePress_ = false;
  // A press eaten as the second click of a double click: its release goes too.
  bool eatingClick_ = false;
};

}  // namespace tw
