#pragma once
// Catches a barcode scanner's input by its pace, for a page that scans.
//
// A scanner types into whatever has the keyboard: the page's own text fields,
// a page opened from it, a file dialog, a question. While a page that owns a
// scanner's input (a ScanInput, shell/scan_input.h) is anywhere in the
// navigator's stack, every key typed in the navigator's windows comes here
// first (RouteKeyboard), and:
//
// - Characters go on as typed, timed by the window system's key times
//   (shared/input/scan_pace.h tells a scan by them). Into a text field they go
//   at once; to a control that takes no text (a button, a check box, a list,
//   a question's button) the second and later characters of a fast run are
//   held back, and given to it in order as soon as the run cannot be a scan
//   any more (a slow key, another key, a click, or a moment without keys).
//   A click ends the run: a scan comes whole between two clicks.
// - When Return or Tab ends a run that is a scan, its characters are taken
//   back out of the fields they reached (each field is as it was before the
//   run: what was typed by hand stays), the held ones are dropped, the Return
//   goes nowhere, and the code goes to the scanning page, which commits it or
//   keeps it (ScanInput::takeScan). The keyboard stays where it was.
// - Once the scanning page is gone, the page it handed over to (the one
//   shown after it closed) goes on catching scans while it is on top with
//   nothing over it: none of their keys acts there, and each is named in a
//   notice as not stored.
//
// Keys without a time (made up by the program or a test) are not judged.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <Qt>

#include <memory>

namespace tw {

class Navigator;
class Route;
class ScanInput;
class ScanPace;

class ScanCatcher final : public QObject {
 public:
  explicit ScanCatcher(Navigator* navigator);
  ~ScanCatcher() override;

  struct Key {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    // The window system's time of the press; 0 for none.
    quint64 time = 0;
    bool autoRepeat = false;
    // The key's release comes with the press (a key handed on by the
    // program), not later on its own.
    bool withRelease = false;
  };
  // A key press typed in one of the navigator's windows, for to (the control
  // with the keyboard; null when the window system reported it on a window a
  // dialog blocks). True when it must go no further.
  bool keyPressed(QWidget* to, const Key& key);
  // True when the release belongs to a key press taken here.
  bool keyReleased(int key);
  // A click (pressed at the window system's time) is about to act: the keys
  // held back act first, and the keys after it are a new run.
  void clicked(quint64 time);
  // The navigator placed or closed a route.
  void routesChanged();

  // The scanning page in the navigator's stack, the one nearest the top;
  // null when there is none.
  ScanInput* owner() const;

 private:
  bool isActive() const;
  // Gives the held keys to their controls, in order.
  void releaseHeld();
  // The run can be no scan: held keys go on, nothing is taken back.
  void endRun();
  // key: the run's key about to reach field.
  void noteField(QWidget* field, qsizetype key);
  // Takes the run's keys from key from on back out of the fields.
  void takeBackFromFields(qsizetype from);
  void caught(const QString& code);

  struct HeldKey {
    QPointer<QWidget> to;
    Key key;
    bool released = false;
  };
  struct FieldBefore {
    QPointer<QWidget> field;
    QString text;
    int cursor = 0;
    int anchor = 0;
    // The run's key that came next.
    qsizetype key = 0;
  };

  Navigator* navigator_;
  std::unique_ptr<ScanPace> pace_;
  QList<HeldKey> held_;
  QList<FieldBefore> fields_;
  QList<int> releasesToEat_;
  QTimer releaseTimer_;
  // The page shown when the scanning page left, while it is on top.
  QPointer<Route> handedTo_;
  bool hadOwner_ = false;
  // The scanning page just left; the page it hands over to is not known yet.
  bool handingOver_ = false;
};

}  // namespace tw
