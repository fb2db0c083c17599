#pragma once
// The single-shot camera screen: takes one photo and closes with the path of
// its temporary JPEG ("capture_<microseconds>.jpg", owned by the caller from
// then on), or with none when the user goes back without a shot.

#include "core/widgets/camera_screen_base.h"

#include <optional>

namespace tw {

class CameraCaptureScreen : public CameraScreenBase {
  Q_OBJECT
 public:
  explicit CameraCaptureScreen(bool highResolution = false, QWidget* parent = nullptr);

  // The shot once the screen closed with one.
  std::optional<QString> resultPath() const;
};

}  // namespace tw
