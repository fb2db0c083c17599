#include "core/widgets/camera_capture_screen.h"

namespace tw {

CameraCaptureScreen::CameraCaptureScreen(bool highResolution, QWidget* parent)
    : CameraScreenBase(CameraScreenController::Mode::single, highResolution, parent) {
  setObjectName(QStringLiteral("cameraCaptureScreen"));
  startCamera();
}

std::optional<QString> CameraCaptureScreen::resultPath() const {
  const QVariant value = result();
  if (!value.isValid() || value.toString().isEmpty()) return std::nullopt;
  return value.toString();
}

}  // namespace tw
