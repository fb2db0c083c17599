#include "platform/qt_camera_service.h"

#include "core/utils/app_paths.h"

#include <qcoro/qcorofuture.h>
#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QFutureInterface>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>

namespace tw {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 10s;
constexpr auto kCaptureTimeout = 15s;
constexpr int kHighArea = 1280 * 720;

// What one awaited camera event ended in.
struct Reply {
  bool ok = false;
  QString value;  // the saved file of a capture
  QString code;
  QString description;
};

// The first answer wins; later ones are ignored.
class ReplySlot {
 public:
  ReplySlot() : promise_(std::make_shared<QFutureInterface<Reply>>()) { promise_->reportStarted(); }
  void resolve(const Reply& reply) const {
    if (promise_->isFinished()) return;
    promise_->reportResult(reply);
    promise_->reportFinished();
  }
  QFuture<Reply> future() const { return promise_->future(); }

 private:
  std::shared_ptr<QFutureInterface<Reply>> promise_;
};

LensDirection lensOf(const QCameraDevice& device) {
  switch (device.position()) {
    case QCameraDevice::BackFace: return LensDirection::back;
    case QCameraDevice::FrontFace: return LensDirection::front;
    default: return LensDirection::external;
  }
}

qint64 area(QSize size) { return static_cast<qint64>(size.width()) * size.height(); }

QCameraFormat chooseFormat(const QCameraDevice& device, ResolutionPreset preset) {
  const QList<QCameraFormat> formats = device.videoFormats();
  if (formats.isEmpty()) return QCameraFormat();
  QCameraFormat best = formats.first();
  for (const QCameraFormat& format : formats) {
    const qint64 candidate = area(format.resolution());
    const qint64 current = area(best.resolution());
    const bool better =
        preset == ResolutionPreset::max
            ? candidate > current || (candidate == current && format.maxFrameRate() > best.maxFrameRate())
            : std::llabs(candidate - kHighArea) < std::llabs(current - kHighArea);
    if (better) best = format;
  }
  return best;
}

QSize stillResolution(const QCameraDevice& device, const QCameraFormat& format, ResolutionPreset preset) {
  if (preset == ResolutionPreset::high) return format.resolution();
  QSize best = format.resolution();
  for (const QSize& size : device.photoResolutions()) {
    if (area(size) > area(best)) best = size;
  }
  return best;
}

QString errorCode(QImageCapture::Error error) {
  switch (error) {
    case QImageCapture::NotReadyError: return QStringLiteral("notReady");
    case QImageCapture::ResourceError: return QStringLiteral("resourceError");
    case QImageCapture::OutOfSpaceError: return QStringLiteral("outOfSpace");
    case QImageCapture::NotSupportedFeatureError: return QStringLiteral("notSupported");
    case QImageCapture::FormatError: return QStringLiteral("formatError");
    default: return QStringLiteral("captureError");
  }
}

class QtCameraController final : public CameraController {
 public:
  QtCameraController(QCameraDevice device, ResolutionPreset preset) : device_(std::move(device)), preset_(preset) {}
  ~QtCameraController() override { dispose(); }

  QCoro::Task<> initialize() override {
    if (disposed_) throw CameraError(QStringLiteral("cameraClosed"), QStringLiteral("The camera was closed"));
    if (device_.isNull()) {
      throw CameraError(QStringLiteral("cameraNotFound"), QStringLiteral("The camera is no longer connected"));
    }
    camera_ = std::make_unique<QCamera>(device_);
    const QCameraFormat format = chooseFormat(device_, preset_);
    if (!format.isNull()) camera_->setCameraFormat(format);
    capture_ = std::make_unique<QImageCapture>();
    capture_->setFileFormat(QImageCapture::JPEG);
    capture_->setQuality(QImageCapture::VeryHighQuality);
    const QSize still = stillResolution(device_, format, preset_);
    if (still.isValid()) capture_->setResolution(still);
    sink_ = std::make_unique<QVideoSink>();
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      const QImage image = frame.toImage();
      if (!image.isNull()) Q_EMIT previewFrame(image);
    });
    session_ = std::make_unique<QMediaCaptureSession>();
    session_->setCamera(camera_.get());
    session_->setImageCapture(capture_.get());
    session_->setVideoSink(sink_.get());

    ReplySlot started;
    QObject::connect(camera_.get(), &QCamera::activeChanged, this, [started](bool active) {
      if (active) started.resolve(Reply{true, {}, {}, {}});
    });
    QObject::connect(camera_.get(), &QCamera::errorOccurred, this, [started](QCamera::Error, const QString& text) {
      started.resolve(Reply{false, {}, QStringLiteral("cameraError"), text});
    });
    QTimer::singleShot(kStartTimeout, this, [started]() {
      started.resolve(Reply{false, {}, QStringLiteral("timeout"), QStringLiteral("The camera did not start")});
    });
    camera_->start();
    if (camera_->isActive()) started.resolve(Reply{true, {}, {}, {}});
    QFuture<Reply> outcome = started.future();
    const Reply reply = co_await outcome;
    if (!reply.ok) throw CameraError(reply.code, reply.description);
    if (disposed_) throw CameraError(QStringLiteral("cameraClosed"), QStringLiteral("The camera was closed"));
    initialized_ = true;
  }

  bool isInitialized() const override { return initialized_ && !disposed_ && camera_ && camera_->isActive(); }

  QCoro::Task<> setFlashMode(FlashMode mode) override {
    if (!camera_ || disposed_)
      throw CameraError(QStringLiteral("cameraClosed"), QStringLiteral("The camera was closed"));
    const auto refuse = [mode]() {
      return CameraError(QStringLiteral("setFlashModeFailed"),
                         QStringLiteral("This camera has no flash mode %1").arg(flashModeName(mode)));
    };
    if (camera_->isTorchModeSupported(QCamera::TorchOff)) {
      camera_->setTorchMode(mode == FlashMode::torch ? QCamera::TorchOn : QCamera::TorchOff);
    }
    switch (mode) {
      case FlashMode::off:
        if (camera_->isFlashModeSupported(QCamera::FlashOff)) camera_->setFlashMode(QCamera::FlashOff);
        break;
      case FlashMode::autoFlash:
        if (!camera_->isFlashModeSupported(QCamera::FlashAuto)) throw refuse();
        camera_->setFlashMode(QCamera::FlashAuto);
        break;
      case FlashMode::always:
        if (!camera_->isFlashModeSupported(QCamera::FlashOn)) throw refuse();
        camera_->setFlashMode(QCamera::FlashOn);
        break;
      case FlashMode::torch:
        if (!camera_->isTorchModeSupported(QCamera::TorchOn)) throw refuse();
        break;
    }
    co_return;
  }

  QCoro::Task<QString> takePicture() override {
    if (!isInitialized())
      throw CameraError(QStringLiteral("cameraClosed"), QStringLiteral("The camera is not running"));
    // The camera writes into a file of its own in the private temporary folder.
    std::unique_ptr<QFile> file = AppPaths::createTempFile(QStringLiteral("camera_"), QStringLiteral(".jpg"));
    const QString target = file->fileName();
    file->close();

    ReplySlot saved;
    auto id = std::make_shared<int>(-1);
    QObject::connect(capture_.get(), &QImageCapture::imageSaved, this, [saved, id](int requestId, const QString& path) {
      if (*id == -1 || requestId == *id) saved.resolve(Reply{true, path, {}, {}});
    });
    QObject::connect(capture_.get(), &QImageCapture::errorOccurred, this,
                     [saved, id](int requestId, QImageCapture::Error error, const QString& text) {
                       if (*id == -1 || requestId == -1 || requestId == *id) {
                         saved.resolve(Reply{false, {}, errorCode(error), text});
                       }
                     });
    QTimer::singleShot(kCaptureTimeout, this, [saved]() {
      saved.resolve(
          Reply{false, {}, QStringLiteral("timeout"), QStringLiteral("The camera did not deliver the picture")});
    });
    *id = capture_->captureToFile(target);
    QFuture<Reply> outcome = saved.future();
    const Reply reply = co_await outcome;
    if (capture_) QObject::disconnect(capture_.get(), nullptr, this, nullptr);
    if (!reply.ok) {
      QFile::remove(target);
      throw CameraError(reply.code, reply.description);
    }
    if (reply.value != target) QFile::remove(target);
    co_return reply.value.isEmpty() ? target : reply.value;
  }

  void dispose() override {
    if (disposed_) return;
    disposed_ = true;
    initialized_ = false;
    if (camera_) camera_->stop();
    if (session_) {
      session_->setVideoSink(nullptr);
      session_->setImageCapture(nullptr);
      session_->setCamera(nullptr);
    }
    session_.reset();
    capture_.reset();
    sink_.reset();
    camera_.reset();
  }

 private:
  QCameraDevice device_;
  ResolutionPreset preset_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QImageCapture> capture_;
  std::unique_ptr<QVideoSink> sink_;
  std::unique_ptr<QMediaCaptureSession> session_;
  bool initialized_ = false;
  bool disposed_ = false;
};

}  // namespace

QCoro::Task<CameraPermission> QtCameraService::requestPermission() { co_return CameraPermission::granted; }

QCoro::Task<QList<CameraDescription>> QtCameraService::availableCameras() {
  QList<CameraDescription> cameras;
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  for (const QCameraDevice& device : devices) {
    cameras << CameraDescription{QString::fromUtf8(device.id()), device.description(), lensOf(device)};
  }
  co_return cameras;
}

std::shared_ptr<CameraController> QtCameraService::createController(CameraDescription camera, ResolutionPreset preset) {
  QCameraDevice chosen;
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  for (const QCameraDevice& device : devices) {
    if (QString::fromUtf8(device.id()) == camera.id) chosen = device;
  }
  return std::make_shared<QtCameraController>(chosen, preset);
}

}  // namespace tw
