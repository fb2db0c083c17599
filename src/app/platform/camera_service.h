#pragma once
// Cameras and still capture. The Qt Multimedia implementation and the
// capture screens come with the photo capture; this is the contract.

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tw {

enum class LensDirection { front, back, external };

struct CameraDescription {
  QString id;
  QString name;
  LensDirection lens = LensDirection::external;
};

enum class CameraPermission { granted, denied, permanentlyDenied };

class CameraService {
 public:
  static constexpr const char* kChannel = "tidewick/camera";
  virtual ~CameraService() = default;
  virtual QCoro::Task<CameraPermission> requestPermission() = 0;
  virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
  // Whether the platform has a settings page for the camera permission.
  virtual bool canOpenSettings() const = 0;
  virtual void openSettings() = 0;
};

}  // namespace tw
