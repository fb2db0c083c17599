#pragma once
// The multi-shot camera screen: stays open after each shot, shows the shots
// as a strip of thumbnails in which one can be deleted, and closes with the
// list of the shots' temporary JPEGs (oldest first) on "Done" or back alike.

#include "core/widgets/camera_screen_base.h"

#include <qcoro/qcorotask.h>
#include <QStringList>

class QPushButton;
class QScrollArea;

namespace tw {

class MultiShotCameraScreen : public CameraScreenBase {
  Q_OBJECT
 public:
  explicit MultiShotCameraScreen(bool highResolution = false, QWidget* parent = nullptr);

  // The shots once the screen closed.
  QStringList resultPaths() const { return result().toStringList(); }

 protected:
  void render() override;

 private:
  void rebuildStrip();
  QCoro::Task<> confirmDelete(QString shot);

  QPushButton* doneButton_ = nullptr;
  QScrollArea* strip_ = nullptr;
  QWidget* stripRow_ = nullptr;
};

}  // namespace tw
