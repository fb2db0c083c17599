#pragma once
// The parts both camera screens are drawn with: the live preview, the round
// shutter, the permission panel, and the light icons of the black title bar.

#include "core/photos/camera_screen_controller.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace tw {

// The latest preview frame, fitted inside the widget with its proportions
// kept, on black.
class CameraPreviewWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPreviewWidget(QWidget* parent = nullptr);
  void setFrame(const QImage& frame);
  void clear();
  const QImage& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

// A white ring around a white disc; while busy a progress arc turns inside.
class ShutterButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ShutterButton(QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override { return QSize(76, 76); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool busy_ = false;
  int angle_ = 0;
  QTimer* spin_ = nullptr;
};

// "Camera permission needed" with the way to the system's settings page
// where the platform has one, and "Choose photos…" for photos kept as files.
class CameraPermissionPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPermissionPanel(QWidget* parent = nullptr);
  void setCanOpenSettings(bool can);
  void setChoosing(bool busy);

 Q_SIGNALS:
  void openSettingsRequested();
  void choosePhotosRequested();

 private:
  QPushButton* openSettings_ = nullptr;
  QPushButton* choose_ = nullptr;
};

// What the camera page shows when no camera can be used ("No camera
// available on this device", a start that failed): the reason in large white
// type and "Choose photos…", so photos kept as files still come in.
class CameraUnavailablePanel : public QWidget {
  Q_OBJECT
 public:
  explicit CameraUnavailablePanel(QWidget* parent = nullptr);
  void setReason(const QString& reason);
  void setChoosing(bool busy);

 Q_SIGNALS:
  void choosePhotosRequested();

 private:
  QLabel* reason_ = nullptr;
  QPushButton* choose_ = nullptr;
};

// The filled "Choose photos…" button of the camera pages.
QPushButton* makeChoosePhotosButton(const QString& objectName, QWidget* parent);

namespace camera_icons {
QIcon back();
QIcon flash(FlashMode mode);
QPixmap cameraOff(int size);
}  // namespace camera_icons

// Black window, light text and icons.
void applyCameraPalette(QWidget* widget);

}  // namespace tw
