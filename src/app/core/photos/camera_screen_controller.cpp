#include "core/photos/camera_screen_controller.h"

#include "core/async/tasks.h"
#include "core/database/write_failure.h"
#include "core/images/image_readability.h"
#include "core/photos/photo_acquisition.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"
#include "core/utils/program_files.h"
#include "platform/platform_registry.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tw {
namespace {

// Copies the camera's picture to a new "capture_<microseconds>.jpg" in the
// temporary folder, synced and checked (file_write.h); its path. Throws
// std::runtime_error, or FileWriteError for a full disk.
QString copyToCaptureFile(const QString& source) {
  refuseProgramData(source);  // a picked file, told apart before it is opened
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("could not read the picture: " + in.errorString().toStdString());
  }
  in.close();
  std::unique_ptr<QFile> out = AppPaths::createTempFile(QStringLiteral("capture_"), QStringLiteral(".jpg"));
  const QString path = out->fileName();
  out->close();
  try {
    copyFileReplacing(source, path);
  } catch (const FileWriteError& e) {
    QFile::remove(path);
    if (e.isDiskFull()) throw;
    throw std::runtime_error("could not save the picture: " + e.code().message());
  }
  return path;
}

QCoro::Task<> applyFlash(std::shared_ptr<CameraController> camera, FlashMode mode) {
  try {
    co_await camera->setFlashMode(mode);
  } catch (const CameraError& e) {
    logLine(QStringLiteral("[Camera]"),
            QStringLiteral("setFlashMode(%1) failed: %2 %3").arg(flashModeName(mode), e.code(), e.description()));
  }
}

FlashMode nextFlashMode(FlashMode mode) {
  switch (mode) {
    case FlashMode::off: return FlashMode::autoFlash;
    case FlashMode::autoFlash: return FlashMode::always;
    case FlashMode::always:
    case FlashMode::torch: return FlashMode::off;
  }
  return FlashMode::off;
}

}  // namespace

CameraScreenController::CameraScreenController(Mode mode, bool highResolution, QObject* parent)
    : QObject(parent), mode_(mode), highResolution_(highResolution) {
  if (PlatformRegistry::instance().has<CameraService>())
    service_ = PlatformRegistry::instance().shared<CameraService>();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, &CameraScreenController::handleApplicationState);
  }
}

CameraScreenController::~CameraScreenController() { releaseCamera(); }

void CameraScreenController::start() {
  if (started_) return;
  started_ = true;
  runAndForget(bootstrap(++generation_));
}

bool CameraScreenController::hasCamera() const { return camera_ && camera_->isInitialized(); }

bool CameraScreenController::canOpenSettings() const { return service_ && service_->canOpenSettings(); }

void CameraScreenController::openSettings() {
  if (service_) service_->openSettings();
}

void CameraScreenController::setState(CamState state, const QString& errorText) {
  state_ = state;
  errorText_ = errorText;
  Q_EMIT stateChanged();
}

void CameraScreenController::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

void CameraScreenController::adoptCamera(std::shared_ptr<CameraController> camera) {
  releaseCamera();
  camera_ = std::move(camera);
}

void CameraScreenController::releaseCamera() {
  if (!camera_) return;
  std::shared_ptr<CameraController> camera = std::move(camera_);
  camera_.reset();
  QObject::disconnect(camera.get(), nullptr, this, nullptr);
  camera->dispose();
}

QCoro::Task<> CameraScreenController::bootstrap(int generation) {
  QPointer<CameraScreenController> self(this);
  auto stale = [self, generation]() { return !self || self->closed() || self->generation_ != generation; };
  const std::shared_ptr<CameraService> service = service_;
  if (!service) {
    setState(CamState::error, QString::fromLatin1(kNoCamera));
    co_return;
  }

  CameraPermission permission = CameraPermission::denied;
  try {
    permission = co_await service->requestPermission();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[Camera]"),
            QStringLiteral("permission request failed: %1").arg(QString::fromUtf8(e.what())));
    if (!stale()) self->setState(CamState::error, QString::fromLatin1(kFailedToStart));
    co_return;
  }
  if (stale()) co_return;
  if (permission != CameraPermission::granted) {
    self->setState(CamState::denied);
    co_return;
  }

  std::shared_ptr<CameraController> camera;
  QString failure;
  try {
    const QList<CameraDescription> cameras = co_await service->availableCameras();
    if (stale()) co_return;
    if (cameras.isEmpty()) {
      self->setState(CamState::error, QString::fromLatin1(kNoCamera));
      co_return;
    }
    const auto back = std::find_if(cameras.begin(), cameras.end(),
                                   [](const CameraDescription& c) { return c.lens == LensDirection::back; });
    const CameraDescription chosen = back != cameras.end() ? *back : cameras.first();
    camera = service->createController(chosen, self->highResolution_ ? ResolutionPreset::max : ResolutionPreset::high);
    if (!camera) throw CameraError(QStringLiteral("cameraUnavailable"));
    connect(camera.get(), &CameraController::previewFrame, self.data(), &CameraScreenController::previewFrame);
    co_await camera->initialize();
    if (stale()) {
      camera->dispose();
      co_return;
    }
    co_await camera->setFlashMode(self->flashMode_);
  } catch (const CameraError& e) {
    failure = e.description().isEmpty() ? QString::fromLatin1(kFailedToStart) : e.description();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[Camera]"), QStringLiteral("start failed: %1").arg(QString::fromUtf8(e.what())));
    failure = QString::fromLatin1(kFailedToStart);
  }
  if (!failure.isEmpty()) {
    if (camera) camera->dispose();
    if (!stale()) self->setState(CamState::error, failure);
    co_return;
  }
  if (stale()) {
    camera->dispose();
    co_return;
  }
  self->adoptCamera(std::move(camera));
  self->setState(CamState::ready);
}

void CameraScreenController::capture() { runAndForget(captureShot()); }

QCoro::Task<> CameraScreenController::captureShot() {
  if (busy_ || !hasCamera() || closed()) co_return;
  QPointer<CameraScreenController> self(this);
  const std::shared_ptr<CameraController> camera = camera_;
  auto gone = [self]() { return !self || self->closed(); };
  auto failed = [self](const QString& why) {
    self->setBusy(false);
    Q_EMIT self->noticeRequested(QString::fromLatin1(kCaptureFailed) + why);
  };
  setBusy(true);

  try {
    co_await camera->setFlashMode(flashMode_);
  } catch (const CameraError&) {
    // The mode stays selected; the picture is taken without it.
  }
  if (gone()) co_return;

  QString cameraFile;
  QString why;
  try {
    cameraFile = co_await camera->takePicture();
  } catch (const CameraError& e) {
    why = e.description().isEmpty() ? e.code() : e.description();
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  if (!why.isEmpty() || cameraFile.isEmpty()) {
    if (!gone()) failed(why.isEmpty() ? QStringLiteral("no picture") : why);
    co_return;
  }
  // A picture that arrives after the screen closed has nobody to take it.
  if (gone()) {
    QFile::remove(cameraFile);
    co_return;
  }

  QString shot;
  try {
    shot = copyToCaptureFile(cameraFile);
  } catch (...) {
    QFile::remove(cameraFile);
    failed(failureNoticeText(std::current_exception()));  // "the disk is full." for a full disk
    co_return;
  }
  QFile::remove(cameraFile);

  if (self->mode_ == Mode::single) {
    self->finishWith(shot);
    co_return;
  }
  self->shots_ << shot;
  Q_EMIT self->shotsChanged();
  self->setBusy(false);
}

QList<FileFilter> CameraScreenController::photoFileFilters() {
  return {FileFilter{QStringLiteral("Images"), PhotoAcquisition::photoFileEndings()}};
}

void CameraScreenController::choosePhotos() { runAndForget(choosePhotoFiles()); }

QCoro::Task<> CameraScreenController::choosePhotoFiles() {
  if (busy_ || closed()) co_return;
  QPointer<CameraScreenController> self(this);
  auto gone = [self]() { return !self || self->closed(); };
  setBusy(true);
  QStringList picked;
  try {
    FileDialogs& dialogs = platform<FileDialogs>();
    const QString title = QString::fromUtf8(kChoosePhotosTitle);
    if (mode_ == Mode::multi) {
      picked = co_await dialogs.openFiles(title, photoFileFilters(), FileDialogFolder::Pictures);
    } else if (std::optional<QString> one =
                   co_await dialogs.openFile(title, photoFileFilters(), FileDialogFolder::Pictures)) {
      picked << *one;
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[Camera]"), QStringLiteral("file dialog failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (gone()) co_return;
  picked.removeAll(QString());
  if (picked.isEmpty()) {
    setBusy(false);
    co_return;
  }

  // A file that is no readable image is refused by name; nothing of it is
  // kept. Checked and copied off the interface thread: photos from a camera
  // run to megabytes.
  const QStringList unreadable = co_await unreadableImageFiles(picked);
  if (gone()) co_return;
  for (const QString& path : unreadable) picked.removeAll(path);
  if (picked.isEmpty()) {
    setBusy(false);
    Q_EMIT noticeRequested(unreadableImagesNotice(unreadable));
    co_return;
  }
  // The copies, or the reason none were kept.
  QFuture<std::pair<QStringList, QString>> copying = QtConcurrent::run([picked]() {
    QStringList copies;
    try {
      for (const QString& path : picked) copies << copyToCaptureFile(path);
    } catch (...) {
      for (const QString& copy : copies) QFile::remove(copy);
      return std::pair<QStringList, QString>{{}, failureNoticeText(std::current_exception())};
    }
    return std::pair<QStringList, QString>{copies, QString()};
  });
  const auto [copies, why] = co_await copying;
  if (gone()) {
    for (const QString& copy : copies) QFile::remove(copy);
    co_return;
  }
  if (!why.isEmpty()) {
    setBusy(false);
    Q_EMIT noticeRequested(QString::fromLatin1(kCaptureFailed) + why);
    co_return;
  }
  // The files taken; the notice names those refused, and stays once the
  // screen has closed.
  if (!unreadable.isEmpty()) Q_EMIT noticeRequested(unreadableImagesNotice(unreadable));
  if (mode_ == Mode::single) {
    finishWith(copies.first());
    co_return;
  }
  shots_ << copies;
  finishWith(QVariant(shots_));
}

void CameraScreenController::toggleFlash() {
  if (!camera_ || closed()) return;
  flashMode_ = nextFlashMode(flashMode_);
  Q_EMIT flashModeChanged();
  runAndForget(applyFlash(camera_, flashMode_));
}

void CameraScreenController::deleteShot(int index) {
  if (index < 0 || index >= shots_.size()) return;
  QFile::remove(shots_[index]);
  if (closed()) return;
  shots_.removeAt(index);
  Q_EMIT shotsChanged();
}

void CameraScreenController::finish() {
  if (finished_) return;
  finishWith(mode_ == Mode::single ? QVariant() : QVariant(shots_));
}

void CameraScreenController::finishWith(const QVariant& result) {
  if (finished_) return;
  finished_ = true;
  releaseCamera();
  Q_EMIT finished(result);
}

void CameraScreenController::handleApplicationState(Qt::ApplicationState state) {
  if (closed()) return;
  if (state == Qt::ApplicationActive) {
    if (!releasedWhileInactive_) return;
    releasedWhileInactive_ = false;
    runAndForget(bootstrap(++generation_));
    return;
  }
  if (hasCamera()) {
    releaseCamera();
    releasedWhileInactive_ = true;
    Q_EMIT stateChanged();
  }
}

}  // namespace tw
