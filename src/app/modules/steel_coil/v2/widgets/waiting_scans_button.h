#pragma once
// The scans that wait to become coils on the barcode entry screen, in sight
// for as long as they wait without covering or moving anything on the form:
// the screen names them in its title bar (waitingScansLine) and puts this
// button beside the title, which drops a waiting scan (the only one at once,
// or the one picked from its menu).

#include <QString>
#include <QStringList>
#include <QToolButton>

class QMenu;

namespace tw::coil {

class WaitingScansButton : public QToolButton {
  Q_OBJECT
 public:
  explicit WaitingScansButton(QWidget* parent = nullptr);

  // Shows the button for codes (oldest first); hidden without codes.
  void setScans(const QStringList& codes);
  const QStringList& scans() const { return codes_; }

 Q_SIGNALS:
  // The surveyor dropped the scan at index.
  void dropRequested(int index);

 private:
  QMenu* menu_;
  QStringList codes_;
};

// “S003” in the program's quotation marks.
QString quotedBarcode(const QString& code);

// The title bar's line for codes waiting: what they are and what becomes of
// them ("Waiting: “S003” — it becomes the next coil once this one is saved.").
// locked: the coil on the form holds the barcode (else the screen is busy).
QString waitingScansLine(const QStringList& codes, bool locked);

}  // namespace tw::coil
