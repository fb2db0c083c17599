#pragma once
// A page that owns a barcode scanner's input.
//
// A scanner types the characters of a code, then Return, a few milliseconds
// apart, into whatever has the keyboard. A page built around scanning (the
// coil entry screen) must not depend on where the keyboard happens to be: a
// surveyor types a note, clicks a product type, opens the damage list,
// answers a question, then scans. The navigator's keyboard rules tell a scan
// from typing by its pace wherever it lands while the page is in the stack
// (shell/scan_catcher.h) and hand each whole scan to the page's ScanInput:
//
// - When the page can take it (it is on top, nothing over it, its barcode
//   field open, and it says it is ready) the code goes into the barcode field
//   and is committed there, exactly as if it had been typed there and Enter
//   pressed; the keyboard stays where it was.
// - Otherwise (the barcode is locked on an unsaved coil, a question or a page
//   stands over it, a commit or save is running) the scan waits, whole and
//   in order, and is handed to the page one by one as soon as it can take
//   them. The page shows what waits (waitingScans(), waitingChanged) and may
//   drop one.
// - A waiting scan the page never took (it closed first) is named in a
//   notice, so no barcode is dropped without a word.
//
//   auto* scans = new ScanInput(screen, barcodeField, {
//       .ready = [c] { return c->canCommitTyped() && !c->isCommitting(); },
//       .commit = [c](const QString& code, bool) { runAndForget(c->commitBarcode(code)); },
//       .kept = [screen](const QString& code) { showNotice(screen, ...); }});
//   // and whenever the page's state changes:
//   scans->refresh();

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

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
    // waited: it waited before (else it is taken the moment it was typed).
    std::function<void(const QString& code, bool waited)> commit;
    // A scan that must wait (the page may say why); may be empty.
    std::function<void(const QString& code)> kept;
  };

  // page: the page that owns the input (the ScanInput is its child);
  // field: its barcode field.
  ScanInput(QWidget* page, QLineEdit* field, Hooks hooks);
  ~ScanInput() override;

  // A whole scan (without its Return), caught wherever it was typed.
  void takeScan(const QString& code);
  // The page's state changed: waiting scans go on once it is ready.
  void refresh();
  // The scans waiting, oldest first.
  QStringList waitingScans() const { return queue_; }
  // Drops the waiting scan at index (the surveyor took it off).
  void dropWaiting(qsizetype index);

  // "Not stored: “K005” — scan it again." for scans that were never taken.
  static QString notStoredText(const QStringList& codes);

 Q_SIGNALS:
  void waitingChanged();

 private:
  bool isReady() const;
  void drain();
  void commit(const QString& code, bool waited);

  QPointer<QWidget> page_;
  QPointer<QLineEdit> field_;
  Hooks hooks_;
  QPointer<Navigator> navigator_;
  QStringList queue_;
  bool drainPending_ = false;
};

}  // namespace tw
