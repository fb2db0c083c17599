#pragma once
// The live scanner panel above the barcode coil form: the camera picture
// filling a rounded area, an aiming frame in its centre, a torch button, and
// in place of the picture an error view when the camera cannot run. Each
// detection passes the first barcode's value, trimmed, when it is not empty.

#include "core/barcodes/live_barcode_scanner.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tw {
class ElidedTextLabel;
}

namespace tw::coil {

class InlineBarcodeScanner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRadius = 12;
  static constexpr QSize kAimingFrame{220, 140};

  InlineBarcodeScanner(LiveBarcodeScanner* scanner, std::function<void(const QString&)> onDetected, int height = 220,
                       QWidget* parent = nullptr);

  LiveBarcodeScanner* scanner() const { return scanner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showFailure();
  void updateTorch();

  QPointer<LiveBarcodeScanner> scanner_;
  std::function<void(const QString&)> onDetected_;
  QImage frame_;
  QToolButton* torch_;
  QWidget* error_;
  QLabel* errorText_;
};

// What stands in the scanner's place once a barcode is committed: the
// barcode the coil was made with, in an area of the scanner's height, so the
// form under it stays where it was for the coil's product type, damages and
// test.
class CommittedBarcodeBox : public QWidget {
  Q_OBJECT
 public:
  explicit CommittedBarcodeBox(int height = 220, QWidget* parent = nullptr);

  void setBarcode(const QString& barcode);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedTextLabel* barcode_;
};

}  // namespace tw::coil
