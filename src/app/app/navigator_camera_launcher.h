#pragma once
// Shows the camera screens as pages of the navigator that holds the calling
// screen, so they take part in routes like every other page. A caller outside
// any navigator falls back to the default launcher.

#include "core/storage/camera_screen_launcher.h"

namespace tw {

class NavigatorCameraLauncher final : public CameraScreenLauncher {
 public:
  QCoro::Task<std::optional<QString>> captureSingle(QObject* caller, bool highResolution) override;
  QCoro::Task<QStringList> captureMultiple(QObject* caller, bool highResolution) override;

 private:
  std::shared_ptr<CameraScreenLauncher> fallback_ = defaultCameraScreenLauncher();
};

// Routes photo notices and camera screens through the shell's kit.
void installShellPhotoPresenters();

}  // namespace tw
