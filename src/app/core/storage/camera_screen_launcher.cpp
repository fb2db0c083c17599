#include "core/storage/camera_screen_launcher.h"

#include <stdexcept>

namespace tw {
namespace {

// Stands in until the shell installs the real launcher: a capture then is a
// programming error, not a user's cancel.
class MissingCameraScreenLauncher final : public CameraScreenLauncher {
 public:
  QCoro::Task<std::optional<QString>> captureSingle(QObject*, bool) override {
    throw std::logic_error("No camera screen launcher is installed");
    co_return std::nullopt;
  }
  QCoro::Task<QStringList> captureMultiple(QObject*, bool) override {
    throw std::logic_error("No camera screen launcher is installed");
    co_return QStringList();
  }
};

std::shared_ptr<CameraScreenLauncher>& installedLauncher() {
  static std::shared_ptr<CameraScreenLauncher> launcher;
  return launcher;
}

}  // namespace

std::shared_ptr<CameraScreenLauncher> defaultCameraScreenLauncher() {
  if (const std::shared_ptr<CameraScreenLauncher>& launcher = installedLauncher()) return launcher;
  static const auto missing = std::make_shared<MissingCameraScreenLauncher>();
  return missing;
}

void setDefaultCameraScreenLauncher(std::shared_ptr<CameraScreenLauncher> launcher) {
  installedLauncher() = std::move(launcher);
}

}  // namespace tw
