#pragma once
// How the photo store shows the camera screens. The screens are widgets; the
// store (which links no widgets) reaches them through this interface. The
// shell may install a launcher that pushes them on its page stack; until it
// does, defaultCameraScreenLauncher() shows them as a full page over the
// calling screen's window.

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

// Defined with the camera screens (core/widgets).
std::shared_ptr<CameraScreenLauncher> defaultCameraScreenLauncher();

}  // namespace tw
