#pragma once
// Records one coil of a barcode-mode job: the live scanner (or the typed
// barcode) creates the coil, then the form sets its product type, damages,
// silver nitrate test, photos and notes; "Save & Scan Next" goes straight on
// to the next coil. The same form edits an existing coil.

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QVariant>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tw {
class LeaveGuard;
class PhotosGrid;
class ScanInput;
class ScreenFrame;
}  // namespace tw

namespace tw::coil {

class CoilEntryController;
class CommittedBarcodeBox;
class DamagesSection;
class InlineBarcodeScanner;
class ProductTypeSelector;
class SilverNitrateReminderPanel;
class SilverNitrateSelector;
class WaitingScansButton;

class CoilEntryScreen : public QWidget {
  Q_OBJECT
 public:
  // controller: null for one over the program's services and arguments.
  explicit CoilEntryScreen(const QVariant& arguments, CoilEntryController* controller = nullptr,
                           QWidget* parent = nullptr);

  CoilEntryController* controller() const { return controller_; }

  void render();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildForm(QVBoxLayout* column, QWidget* form);
  void scrollToTop();
  void focusBarcode();
  void showWaitingScans();
  QString waitingNotice(const QString& code) const;
  QCoro::Task<> commitScan(QString code, bool waited);

  CoilEntryController* controller_;
  ScreenFrame* frame_;
  LeaveGuard* guard_;
  QStackedWidget* pages_;
  QLabel* notFound_;
  SilverNitrateReminderPanel* reminder_;
  WaitingScansButton* waiting_;
  QScrollArea* scroll_;
  QWidget* scannerHolder_;
  InlineBarcodeScanner* scanner_ = nullptr;
  CommittedBarcodeBox* committed_ = nullptr;
  int shownScannerGeneration_ = 0;
  QLineEdit* barcode_;
  QAction* barcodeIcon_ = nullptr;
  QLabel* duplicateNote_;
  ProductTypeSelector* productType_;
  DamagesSection* damages_;
  SilverNitrateSelector* silverNitrate_;
  PhotosGrid* photos_;
  QLabel* photosEmpty_;
  QPushButton* addPhoto_;
  QPlainTextEdit* notes_;
  QPushButton* saveNext_;
  QPushButton* saveExit_;
  QPushButton* save_;
  ScanInput* scans_ = nullptr;
  // The last click on "Save & Scan Next" (when, and which press), and
  // whether a scan kept while the screen was busy became the coil on the
  // form since.
  QElapsedTimer saveNextClicked_;
  quint64 saveNextPress_ = 0;
  bool keptScanSinceSaveClick_ = false;
};

}  // namespace tw::coil
