#pragma once
// How the photo store shows the camera screens. The screens are widgets; the
// store (which links no widgets) reaches them through this interface, and the
// launcher that draws them is installed at start-up by the code that owns
// them, so this library links without the interface.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tw {

class CameraScreenLauncher {
 public:
  virtual ~CameraScreenLauncher() = default;
  // The single-shot camera screen: the temporary JPEG of the shot, or none
  // when the user left without one.
  virtual QCoro::Task<std::optional<QString>> captureSingle(QObject* caller, bool highResolution) = 0;
  // The multi-shot camera screen: the temporary JPEGs in shot order,
  // possibly none.
  virtual QCoro::Task<QStringList> captureMultiple(QObject* caller, bool highResolution) = 0;
};

// The launcher used where none was given: the one installed with
// setDefaultCameraScreenLauncher (at start-up, by the shell), else one that
// fails every capture with a logic_error naming the missing launcher.
std::shared_ptr<CameraScreenLauncher> defaultCameraScreenLauncher();
void setDefaultCameraScreenLauncher(std::shared_ptr<CameraScreenLauncher> launcher);

}  // namespace tw
