#pragma once
// A page that owns a barcode scanner's input.
//
// A scanner types: the characters of a code, then Return, a few milliseconds
// apart, into whatever has the keyboard. A page built around scanning (the
// coil entry screen) must not depend on where the keyboard happens to be: a
// surveyor clicks a product type, a damage, a button, answers a question,
// then scans. So while the page is on top (its own dialogs and sheets over
// it included), the navigator asks its ScanInput about every key typed
// there, and:
//
// - Characters typed while the keyboard is on a control that takes no text
//   (a radio button, a button, a row, the page itself, a question's button,
//   nothing at all) go to the page's barcode field, exactly as if the field
//   had the keyboard, and the keyboard goes there. A text field of the page
//   (a product text, notes) keeps what is typed into it.
// - A scan is told from a person's keys by what a scanner types, not by time:
//   a printable character starts one. A space typed on its own still presses
//   the focused button or radio button (a space inside a code is part of it),
//   and Tab, the arrows, Return and Escape typed on their own keep their
//   meaning; a Return ends the scan that is under way.
// - While the page cannot take a scan (its barcode is locked on an unsaved
//   coil, a question shows or is opening, the last scan is still being
//   committed), scans are kept, whole and in order, and handed to the page
//   one by one as soon as it can take them, however long that takes.
// - A kept scan the page never took (it closed first) is named in a notice,
//   so no barcode is dropped without a word.
//
//   auto* scans = new ScanInput(screen, barcodeField, {
//       .ready = [c] { return c->canCommitTyped() && !c->isCommitting(); },
//       .commit = [c](const QString& code) { runAndForget(c->commitBarcode(code)); },
//       .kept = [screen] { showNotice(screen, ...); }});
//   // and whenever the page's state changes:
//   scans->refresh();

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QLineEdit;

namespace tw {

class Navigator;

class ScanInput final : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    // The page takes a scan now (besides being on top with its field open).
    std::function<bool()> ready;
    // A whole scan, handed over when the page is ready; the field shows it.
    std::function<void(const QString& code)> commit;
    // A scan began that must wait (the page may say why); may be empty.
    std::function<void()> kept;
  };

  // page: the page that owns the input (the ScanInput is its child);
  // field: its barcode field.
  ScanInput(QWidget* page, QLineEdit* field, Hooks hooks);
  ~ScanInput() override;

  // The page's state changed: kept scans go on once it is ready.
  void refresh();
  // The scans kept, oldest first, and the one under way (without its Return).
  QStringList keptScans() const;

  // A key typed while the page is on top, to target (the control with the
  // keyboard; null when the window system reported it on a window a dialog
  // blocks). True when the ScanInput took it.
  bool takeKeyPress(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text);
  bool takeKeyRelease(int key);

  // "Not stored: “K005” — scan it again." for scans that were never taken.
  static QString notStoredText(const QStringList& codes);

 private:
  bool isReady() const;
  void drain();
  void typeIntoField(const QString& text);

  QPointer<QWidget> page_;
  QPointer<QLineEdit> field_;
  Hooks hooks_;
  QPointer<Navigator> navigator_;
  QStringList queue_;
  QString run_;
  QList<int> swallowed_;
  bool drainPending_ = false;
};

}  // namespace tw
