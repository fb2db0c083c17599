#pragma once
// What the camera screens do, without widgets: the start with its permission
// request and camera choice, the still capture into a temporary "capture_"
// file, the flash cycle, the shots of the multi-shot screen, and the release
// of the camera while the application is inactive. The single-shot and
// multi-shot screens draw this state and forward their buttons to it.
//
// Closing (finish) disposes of the camera and emits finished once with the
// result: the shot's path (single) or the list of shots (multi). Work still
// running when the controller closes or is destroyed stops at its next step
// and releases what it made.

#include "platform/camera_service.h"
#include "platform/file_dialogs.h"

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tw {

enum class CamState { initialising, ready, denied, error };

class CameraScreenController : public QObject {
  Q_OBJECT
 public:
  enum class Mode { single, multi };

  static constexpr const char* kNoCamera = "No camera available on this device";
  static constexpr const char* kFailedToStart = "Camera failed to start";
  static constexpr const char* kCaptureFailed = "Capture failed: ";
  static constexpr const char* kChoosePhotos = "Choose photos…";
  static constexpr const char* kChoosePhotosTitle = "Choose photos";

  CameraScreenController(Mode mode, bool highResolution, QObject* parent = nullptr);
  ~CameraScreenController() override;

  // Runs the start once; the screen calls it when it opens.
  void start();

  Mode mode() const { return mode_; }
  bool highResolution() const { return highResolution_; }
  CamState state() const { return state_; }
  QString errorText() const { return errorText_; }
  bool busy() const { return busy_; }
  FlashMode flashMode() const { return flashMode_; }
  // A camera is open and initialised.
  bool hasCamera() const;
  bool canOpenSettings() const;
  void openSettings();

  // The multi-shot screen's temporary files, oldest first.
  const QStringList& shots() const { return shots_; }
  bool isFinished() const { return finished_; }

  // Shutter: ignored while busy or without an initialised camera.
  void capture();
  // Flash button: off, auto, always, off. Shown at once; a camera that
  // refuses the mode is logged and the mode is applied again before the
  // next capture.
  void toggleFlash();
  // Deletes the shot's file and drops it from the list (after the user
  // confirmed).
  void deleteShot(int index);
  // Back button or "Done": closes with none (single) or the shots (multi).
  void finish();

  // "Choose photos…", for a computer without a camera or a surveyor whose
  // photos are files: image files picked in the platform's file dialog (one,
  // or several for the multi-shot screen) are copied to "capture_" files and
  // the screen closes with them as with shots (the multi-shot screen after
  // the shots already taken), so the caller stores them exactly as it stores
  // shots. The picked files themselves are only read. A cancelled dialog
  // changes nothing; ignored while busy.
  void choosePhotos();
  // The file dialog's filter: jpg, jpeg, png, heic, heif, webp, bmp.
  static QList<FileFilter> photoFileFilters();

  // Inactive: the camera is released. Active again after that: the start runs
  // anew.
  void handleApplicationState(Qt::ApplicationState state);

 Q_SIGNALS:
  void stateChanged();
  void busyChanged();
  void flashModeChanged();
  void shotsChanged();
  void previewFrame(const QImage& frame);
  void noticeRequested(const QString& text);
  // QString or an invalid QVariant (single); QStringList (multi).
  void finished(const QVariant& result);

 private:
  QCoro::Task<> bootstrap(int generation);
  QCoro::Task<> captureShot();
  QCoro::Task<> choosePhotoFiles();
  void setState(CamState state, const QString& errorText = QString());
  void setBusy(bool busy);
  void adoptCamera(std::shared_ptr<CameraController> camera);
  void releaseCamera();
  void finishWith(const QVariant& result);
  bool closed() const { return finished_; }

  const Mode mode_;
  const bool highResolution_;
  CamState state_ = CamState::initialising;
  QString errorText_;
  bool busy_ = false;
  FlashMode flashMode_ = FlashMode::off;
  std::shared_ptr<CameraService> service_;
  std::shared_ptr<CameraController> camera_;
  QStringList shots_;
  bool finished_ = false;
  bool started_ = false;
  bool releasedWhileInactive_ = false;
  int generation_ = 0;  // raised by every start; an older start gives up
};

}  // namespace tw
