#pragma once
// What the single-shot and multi-shot camera screens share: the black page
// with its title bar (back control, flash button, "Choose photos…"), the body
// by state (progress, preview with shutter, permission panel, the panel of a
// camera that cannot be used with "Choose photos…") and the wiring to
// CameraScreenController. The screen is a plain widget; whoever
// shows it awaits finished and then removes it.

#include "core/photos/camera_screen_controller.h"

#include <QVariant>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace tw {

class CameraPermissionPanel;
class CameraPreviewWidget;
class CameraUnavailablePanel;
class ShutterButton;

class CameraScreenBase : public QWidget {
  Q_OBJECT
 public:
  ~CameraScreenBase() override;

  CameraScreenController* controller() const { return controller_; }
  bool isFinished() const { return controller_->isFinished(); }
  // The result once finished (see finished()).
  QVariant result() const { return result_; }

 public Q_SLOTS:
  // The back control (and Escape): closes the screen with its result.
  void goBack();

 Q_SIGNALS:
  // Emitted once when the screen closes: the shot's path or an invalid
  // QVariant (single-shot), the list of shots (multi-shot).
  void finished(const QVariant& result);

 protected:
  CameraScreenBase(CameraScreenController::Mode mode, bool highResolution, QWidget* parent);

  // Runs the start; subclasses call it at the end of their constructor.
  void startCamera();
  // Buttons right of the flash button.
  QHBoxLayout* titleActions() const { return titleActions_; }
  // The page shown in state ready: preview above, controls added by the
  // subclass below it.
  QWidget* readyPage() const { return readyPage_; }
  QBoxLayout* readyControls() const { return readyControls_; }
  CameraPreviewWidget* preview() const { return preview_; }
  ShutterButton* shutter() const { return shutter_; }

  // Redraws from the controller's state; subclasses extend it.
  virtual void render();

  void keyPressEvent(QKeyEvent* event) override;

 private:
  CameraScreenController* controller_ = nullptr;
  QVariant result_;
  QToolButton* backButton_ = nullptr;
  QToolButton* flashButton_ = nullptr;
  QHBoxLayout* titleActions_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* readyPage_ = nullptr;
  QBoxLayout* readyControls_ = nullptr;
  CameraPreviewWidget* preview_ = nullptr;
  ShutterButton* shutter_ = nullptr;
  QToolButton* chooseButton_ = nullptr;
  CameraPermissionPanel* permission_ = nullptr;
  CameraUnavailablePanel* unavailable_ = nullptr;
};

}  // namespace tw
