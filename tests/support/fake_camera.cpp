#include "fake_camera.h"

#include "core/utils/app_paths.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <stdexcept>

namespace tw::test {

FakeCameraController::FakeCameraController(FakeCameraService& service, CameraDescription camera,
                                           ResolutionPreset preset)
    : service_(service), camera_(std::move(camera)), preset_(preset) {}

QCoro::Task<> FakeCameraController::initialize() {
  if (service_.initializeDelay.count() > 0) co_await QCoro::sleepFor(service_.initializeDelay);
  if (service_.initializeError) throw *service_.initializeError;
  if (disposed_) throw CameraError(QStringLiteral("disposed"), QStringLiteral("camera disposed"));
  initialized_ = true;
  QImage frame(160, 120, QImage::Format_RGB32);
  frame.fill(QColor(30, 90, 160));
  Q_EMIT previewFrame(frame);
  if (!service_.previewFrames.isEmpty()) {
    auto* player = new QTimer(this);
    player->setInterval(service_.previewInterval);
    connect(player, &QTimer::timeout, this, [this, player]() {
      if (!isInitialized() || nextScripted_ >= service_.previewFrames.size()) {
        player->stop();
        return;
      }
      showFrame(service_.previewFrames.at(nextScripted_++));
    });
    player->start();
  }
}

void FakeCameraController::showFrame(const QImage& frame) {
  if (isInitialized()) Q_EMIT previewFrame(frame);
}

QCoro::Task<> FakeCameraController::setFlashMode(FlashMode mode) {
  flashModes << mode;
  if (service_.refuseFlash && mode != FlashMode::off) {
    throw CameraError(QStringLiteral("setFlashModeFailed"), QStringLiteral("no flash on this camera"));
  }
  co_return;
}

QCoro::Task<QString> FakeCameraController::takePicture() {
  if (!isInitialized()) throw CameraError(QStringLiteral("notInitialized"), QString());
  if (auto gate = service_.gate_) {
    QFuture<void> open = gate->future();
    co_await open;
  }
  if (service_.captureError) throw *service_.captureError;
  const int number = ++service_.pictures;
  QImage picture(service_.pictureSize, QImage::Format_RGB32);
  picture.fill(QColor::fromHsv((number * 47) % 360, 200, 220));
  QPainter painter(&picture);
  painter.fillRect(QRect(QPoint(0, 0), service_.pictureSize / 2), Qt::white);
  painter.end();
  const QString path = AppPaths::tempRoot() + QStringLiteral("/fake_camera_%1.jpg").arg(number);
  if (!picture.save(path, "JPEG", 90)) throw std::runtime_error("the fake camera could not write its picture");
  co_return path;
}

void FakeCameraController::dispose() {
  disposed_ = true;
  initialized_ = false;
}

FakeCameraService::FakeCameraService()
    : cameras{CameraDescription{QStringLiteral("front0"), QStringLiteral("Front camera"), LensDirection::front},
              CameraDescription{QStringLiteral("back0"), QStringLiteral("Back camera"), LensDirection::back}} {}

QCoro::Task<CameraPermission> FakeCameraService::requestPermission() {
  ++permissionRequests;
  if (failPermissionRequest) throw std::runtime_error("no permission service on this host");
  co_return permission;
}

QCoro::Task<QList<CameraDescription>> FakeCameraService::availableCameras() {
  QList<CameraDescription> copy = cameras;  // a member: co_return would move it away
  co_return copy;
}

std::shared_ptr<CameraController> FakeCameraService::createController(CameraDescription camera,
                                                                      ResolutionPreset preset) {
  auto controller = std::make_shared<FakeCameraController>(*this, std::move(camera), preset);
  controllers.push_back(controller);
  return controller;
}

void FakeCameraService::holdCaptures() {
  gate_ = std::make_shared<QFutureInterface<void>>();
  gate_->reportStarted();
}

void FakeCameraService::releaseCaptures() {
  if (!gate_) return;
  auto gate = std::move(gate_);
  gate_.reset();
  gate->reportFinished();
}

}  // namespace tw::test
