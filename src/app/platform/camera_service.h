#pragma once
// Cameras and still capture: the list of cameras with their lens direction,
// the camera permission with the system's settings page, and a controller per
// opened camera (initialise, live preview frames, flash mode, still capture to
// a JPEG file, dispose).
//
// Failures that the camera itself reports are thrown as CameraError; the
// capture screens tell those apart from every other failure.

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace tw {

enum class LensDirection { front, back, external };

struct CameraDescription {
  QString id;
  QString name;
  LensDirection lens = LensDirection::external;
};

enum class CameraPermission { granted, denied, permanentlyDenied };

// high: about 1280 x 720; max: the largest size the camera offers.
enum class ResolutionPreset { high, max };

enum class FlashMode { off, autoFlash, always, torch };

// "off", "auto", "always", "torch".
inline QString flashModeName(FlashMode mode) {
  switch (mode) {
    case FlashMode::off: return QStringLiteral("off");
    case FlashMode::autoFlash: return QStringLiteral("auto");
    case FlashMode::always: return QStringLiteral("always");
    case FlashMode::torch: return QStringLiteral("torch");
  }
  return QStringLiteral("off");
}

// A failure reported by the camera: a short code and, where the camera gave
// one, a description for the user.
class CameraError : public std::runtime_error {
 public:
  explicit CameraError(QString code, QString description = {})
      : std::runtime_error(
            (code + (description.isEmpty() ? QString() : QStringLiteral(": ") + description)).toStdString()),
        code_(std::move(code)),
        description_(std::move(description)) {}
  const QString& code() const { return code_; }
  const QString& description() const { return description_; }

 private:
  QString code_;
  QString description_;
};

// One opened camera. Audio is never recorded; stills are JPEG.
class CameraController : public QObject {
  Q_OBJECT
 public:
  ~CameraController() override = default;

  // Starts the camera; preview frames follow. Throws CameraError.
  virtual QCoro::Task<> initialize() = 0;
  virtual bool isInitialized() const = 0;
  // Throws CameraError when the camera refuses the mode.
  virtual QCoro::Task<> setFlashMode(FlashMode mode) = 0;
  // Takes a still picture; the path of the JPEG file the camera wrote, which
  // the caller then owns. Throws CameraError.
  virtual QCoro::Task<QString> takePicture() = 0;
  // Stops the camera for good; safe to call more than once.
  virtual void dispose() = 0;

 Q_SIGNALS:
  void previewFrame(const QImage& frame);
};

class CameraService {
 public:
  static constexpr const char* kChannel = "tidewick/camera";
  virtual ~CameraService() = default;
  virtual QCoro::Task<CameraPermission> requestPermission() = 0;
  virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
  virtual std::shared_ptr<CameraController> createController(CameraDescription camera, ResolutionPreset preset) = 0;
  // Whether the platform has a settings page for the camera permission.
  virtual bool canOpenSettings() const = 0;
  virtual void openSettings() = 0;
};

}  // namespace tw
