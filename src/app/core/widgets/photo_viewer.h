#pragma once
// Stored photos full size on a black page, one page per photo: the title
// bar shows a close control and "3 / 7", the caption (when the photo has
// one) sits in a bar under the photo.
//
// On the desktop: Left and Right turn the page, as does a horizontal drag
// at fitted size; the mouse wheel zooms about the pointer up to 8 times the
// fitted size; a drag moves a zoomed photo; a double click fits it again;
// Escape closes the viewer. The state lives in PhotoViewerController.

#include "core/widgets/photo_viewer_controller.h"

#include <QLatin1StringView>
#include <QPointF>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QToolButton;

namespace tw {

class ProgressCircle;

// The name the viewer's page is pushed under (it has no entry in the route
// table: it is always pushed with its builder).
inline constexpr QLatin1StringView kPhotoViewerPageName{"/photos/viewer"};

// Pushes the viewer as a full page over context's navigator; the caller does
// not wait for it. Nothing happens outside a navigator.
void showPhotoViewer(const QWidget* context, QStringList paths, QList<std::optional<QString>> captions,
                     int initialIndex);

// Draws the current photo of the controller and turns mouse input into
// paging, zooming and panning.
class PhotoViewerCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PhotoViewerCanvas(PhotoViewerController* controller, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  PhotoViewerController* controller_;
  std::optional<QPointF> pressAt_;
  QPointF lastAt_;
};

class PhotoViewer : public QWidget {
  Q_OBJECT
 public:
  PhotoViewer(QStringList paths, QList<std::optional<QString>> captions, int initialIndex,
              PhotoViewerController::Resolver resolver = {}, QWidget* parent = nullptr);

  PhotoViewerController* controller() const { return controller_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void closeViewer();

  PhotoViewerController* controller_;
  QToolButton* closeButton_;
  QLabel* title_;
  PhotoViewerCanvas* canvas_;
  ProgressCircle* progress_;
  QFrame* captionBar_;
  QLabel* caption_;
};

}  // namespace tw
