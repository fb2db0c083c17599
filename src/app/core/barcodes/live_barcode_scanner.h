#pragma once
// Live barcode scanning over the camera: opens the back camera (or the first
// one) at the high preset by itself, reads barcodes in its preview frames on
// a worker thread one frame at a time, and reports each detection as the raw
// values of the barcodes seen. Frames that arrive while one is being read are
// dropped. Widget-free: the scanner panel shows its frames and state.

#include "platform/barcode_scanner.h"
#include "platform/camera_service.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;

namespace tw {

// Why the camera could not start: the permission was refused, or there is no
// camera or it would not run.
enum class ScannerFailure { permissionRefused, unavailable };

// "permission refused", "unavailable".
QString scannerFailureName(ScannerFailure failure);

class LiveBarcodeScanner final : public QObject {
  Q_OBJECT
 public:
  using FrameReader = std::function<QList<ScannedBarcode>(const QImage& frame)>;

  // Starts from the event loop right after construction. reader does the work
  // on the worker thread; readBarcodes unless a test puts another in place.
  explicit LiveBarcodeScanner(std::shared_ptr<CameraService> cameras, FrameReader reader = {},
                              QObject* parent = nullptr);
  ~LiveBarcodeScanner() override;

  bool isRunning() const { return running_; }
  std::optional<ScannerFailure> failure() const { return failure_; }
  bool torchOn() const { return torchOn_; }
  bool isAnalysing() const { return analysing_; }
  int droppedFrames() const { return dropped_; }

  // Switches the torch on or off; nothing happens while the camera is not
  // running or when it has no torch.
  QCoro::Task<> toggleTorch();

  // Stops the camera for good; safe at any time and more than once, also
  // while a frame is being read (its result is then discarded).
  void release();
  bool isReleased() const { return released_; }

 Q_SIGNALS:
  void started();
  void failed(tw::ScannerFailure failure);
  void previewFrame(const QImage& frame);
  void detected(const QStringList& rawValues);
  void torchChanged(bool on);

 private:
  static QCoro::Task<> start(QPointer<LiveBarcodeScanner> self, std::shared_ptr<CameraService> cameras);
  void fail(ScannerFailure failure);
  void onFrame(const QImage& frame);
  void onAnalysed();

  std::shared_ptr<CameraService> cameras_;
  FrameReader reader_;
  std::shared_ptr<CameraController> camera_;
  QFutureWatcher<QList<ScannedBarcode>>* watcher_ = nullptr;
  std::optional<ScannerFailure> failure_;
  bool running_ = false;
  bool released_ = false;
  bool analysing_ = false;
  bool torchOn_ = false;
  bool hasTorch_ = true;  // until the camera refuses it
  int dropped_ = 0;
};

}  // namespace tw
