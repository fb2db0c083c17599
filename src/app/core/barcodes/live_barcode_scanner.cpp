#include "core/barcodes/live_barcode_scanner.h"

#include "core/async/tasks.h"
#include "core/barcodes/barcode_reading.h"
#include "core/utils/log.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tw {

QString scannerFailureName(ScannerFailure failure) {
  return failure == ScannerFailure::permissionRefused ? QStringLiteral("permission refused")
                                                      : QStringLiteral("unavailable");
}

LiveBarcodeScanner::LiveBarcodeScanner(std::shared_ptr<CameraService> cameras, FrameReader reader, QObject* parent)
    : QObject(parent),
      cameras_(std::move(cameras)),
      reader_(reader ? std::move(reader) : FrameReader(readBarcodes)),
      watcher_(new QFutureWatcher<QList<ScannedBarcode>>(this)) {
  connect(watcher_, &QFutureWatcherBase::finished, this, &LiveBarcodeScanner::onAnalysed);
  // Started from the event loop, so that whoever made the scanner hears how
  // the start went.
  QPointer<LiveBarcodeScanner> self(this);
  QMetaObject::invokeMethod(
      this, [self]() { runAndForget(start(self, self->cameras_)); }, Qt::QueuedConnection);
}

LiveBarcodeScanner::~LiveBarcodeScanner() { release(); }

QCoro::Task<> LiveBarcodeScanner::start(QPointer<LiveBarcodeScanner> self, std::shared_ptr<CameraService> cameras) {
  auto gone = [self]() { return !self || self->released_; };
  if (gone()) co_return;
  if (!cameras) {
    self->fail(ScannerFailure::unavailable);
    co_return;
  }

  CameraPermission permission = CameraPermission::denied;
  try {
    permission = co_await cameras->requestPermission();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[Scanner]"), QStringLiteral("permission request failed: %1").arg(e.what()));
    if (!gone()) self->fail(ScannerFailure::unavailable);
    co_return;
  }
  if (gone()) co_return;
  if (permission != CameraPermission::granted) {
    self->fail(ScannerFailure::permissionRefused);
    co_return;
  }

  std::shared_ptr<CameraController> camera;
  try {
    const QList<CameraDescription> list = co_await cameras->availableCameras();
    if (gone()) co_return;
    if (list.isEmpty()) {
      self->fail(ScannerFailure::unavailable);
      co_return;
    }
    const auto back = std::find_if(list.begin(), list.end(),
                                   [](const CameraDescription& c) { return c.lens == LensDirection::back; });
    camera = cameras->createController(back != list.end() ? *back : list.first(), ResolutionPreset::high);
    if (!camera) throw CameraError(QStringLiteral("cameraUnavailable"));
    // Held before initialising so that a release meanwhile disposes it.
    self->camera_ = camera;
    connect(camera.get(), &CameraController::previewFrame, self.data(), &LiveBarcodeScanner::onFrame);
    co_await camera->initialize();
  } catch (const std::exception& e) {
    if (camera) camera->dispose();
    if (gone()) co_return;  // released meanwhile: the failure is of no interest
    logLine(QStringLiteral("[Scanner]"), QStringLiteral("camera did not start: %1").arg(e.what()));
    self->fail(ScannerFailure::unavailable);
    co_return;
  }
  if (gone()) {
    camera->dispose();
    co_return;
  }
  self->running_ = true;
  Q_EMIT self->started();
}

void LiveBarcodeScanner::fail(ScannerFailure failure) {
  if (camera_) {
    QObject::disconnect(camera_.get(), nullptr, this, nullptr);
    camera_->dispose();
    camera_.reset();
  }
  running_ = false;
  failure_ = failure;
  Q_EMIT failed(failure);
}

void LiveBarcodeScanner::onFrame(const QImage& frame) {
  if (released_) return;
  Q_EMIT previewFrame(frame);
  if (analysing_) {
    ++dropped_;
    return;
  }
  analysing_ = true;
  // The worker holds its own copies of the frame and the reader, never this
  // scanner, so a release while it runs leaves it nothing to touch.
  watcher_->setFuture(QtConcurrent::run([reader = reader_, frame]() -> QList<ScannedBarcode> {
    try {
      return reader(frame);
    } catch (...) {
      return {};
    }
  }));
}

void LiveBarcodeScanner::onAnalysed() {
  analysing_ = false;
  if (released_) return;
  const QList<ScannedBarcode> found =
      watcher_->future().resultCount() > 0 ? watcher_->result() : QList<ScannedBarcode>();
  if (found.isEmpty()) return;
  QStringList values;
  for (const ScannedBarcode& barcode : found) values << barcode.text;
  Q_EMIT detected(values);
}

QCoro::Task<> LiveBarcodeScanner::toggleTorch() {
  if (!running_ || released_ || !hasTorch_ || !camera_) co_return;
  QPointer<LiveBarcodeScanner> self(this);
  const std::shared_ptr<CameraController> camera = camera_;
  const bool wanted = !torchOn_;
  try {
    co_await camera->setFlashMode(wanted ? FlashMode::torch : FlashMode::off);
  } catch (const CameraError&) {
    // This camera has no torch: the button does nothing from now on.
    if (self && wanted) self->hasTorch_ = false;
    co_return;
  }
  if (!self || self->released_ || self->camera_ != camera) co_return;
  self->torchOn_ = wanted;
  Q_EMIT self->torchChanged(wanted);
}

void LiveBarcodeScanner::release() {
  if (released_) return;
  released_ = true;
  running_ = false;
  if (watcher_) watcher_->disconnect(this);
  if (camera_) {
    QObject::disconnect(camera_.get(), nullptr, this, nullptr);
    camera_->dispose();
    camera_.reset();
  }
}

}  // namespace tw
