#pragma once
// Shows the camera screens as pages of the navigator that holds the calling
// screen, so they take part in routes like every other page. A caller outside
// any navigator gets them over its window (OverlayCameraLauncher).

#include "core/storage/camera_screen_launcher.h"

namespace tw {

class NavigatorCameraLauncher final : public CameraScreenLauncher {
 public:
  NavigatorCameraLauncher();
  QCoro::Task<std::optional<QString>> captureSingle(QObject* caller, bool highResolution) override;
  QCoro::Task<QStringList> captureMultiple(QObject* caller, bool highResolution) override;

 private:
  std::shared_ptr<CameraScreenLauncher> fallback_;
};

// Routes photo notices and camera screens through the shell's kit: the
// program's photo store and every store built without a launcher of its own
// show the camera screens as pages.
void installShellPhotoPresenters();

}  // namespace tw
