#pragma once
// Shows a camera screen as a full page over the calling screen's window (a
// child widget covering the whole window and following its size), or as a
// window of its own when there is no calling widget. The shell's launcher
// falls back to it for callers outside any navigator.

#include "core/storage/camera_screen_launcher.h"

namespace tw {

class OverlayCameraLauncher final : public CameraScreenLauncher {
 public:
  QCoro::Task<std::optional<QString>> captureSingle(QObject* caller, bool highResolution) override;
  QCoro::Task<QStringList> captureMultiple(QObject* caller, bool highResolution) override;
};

}  // namespace tw
