#include "core/widgets/photo_viewer.h"

#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tw {

void showPhotoViewer(const QWidget* context, QStringList paths, QList<std::optional<QString>> captions,
                     int initialIndex) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return;
  navigator->push(kPhotoViewerPageName, [paths, captions, initialIndex](const RouteContext&) {
    return new PhotoViewer(paths, captions, initialIndex);
  });
}

PhotoViewerCanvas::PhotoViewerCanvas(PhotoViewerController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("photoViewerCanvas"));
  setMouseTracking(false);
  connect(controller_, &PhotoViewerController::changed, this, qOverload<>(&QWidget::update));
}

void PhotoViewerCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QImage image = controller_->image(controller_->currentIndex());
  const QRectF target = controller_->imageRect();
  if (image.isNull() || target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
}

void PhotoViewerCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  controller_->setViewportSize(QSizeF(size()));
}

void PhotoViewerCanvas::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) controller_->zoomAt(std::pow(1.25, notches), event->position());
  event->accept();
}

void PhotoViewerCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressAt_ = event->position();
  lastAt_ = event->position();
  if (!controller_->isFitted()) setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void PhotoViewerCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_) return QWidget::mouseMoveEvent(event);
  if (!controller_->isFitted()) controller_->panBy(event->position() - lastAt_);
  lastAt_ = event->position();
  event->accept();
}

void PhotoViewerCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
  const QPointF moved = event->position() - *pressAt_;
  pressAt_.reset();
  unsetCursor();
  // Mostly sideways: a page turn; the controller ignores it while zoomed.
  if (std::abs(moved.x()) > std::abs(moved.y())) controller_->finishDrag(moved.x());
  event->accept();
}

void PhotoViewerCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  controller_->resetZoom();
  event->accept();
}

PhotoViewer::PhotoViewer(QStringList paths, QList<std::optional<QString>> captions, int initialIndex,
                         PhotoViewerController::Resolver resolver, QWidget* parent)
    : QWidget(parent),
      controller_(
          new PhotoViewerController(std::move(paths), std::move(captions), initialIndex, std::move(resolver), this)) {
  setObjectName(QStringLiteral("photoViewer"));
  setFocusPolicy(Qt::StrongFocus);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("titleBarWidget"));
  bar->setFixedHeight(ScreenFrame::kTitleBarHeight);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 8, 8, 8);
  barLayout->setSpacing(4);
  closeButton_ = makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("closeButton"), bar);
  closeButton_->setIcon(Icons::icon(QStringLiteral("close"), Qt::white));
  closeButton_->setFocusPolicy(Qt::NoFocus);
  connect(closeButton_, &QToolButton::clicked, this, &PhotoViewer::closeViewer);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title_, TextStyle::Headline);
  setTextColor(title_, Qt::white);
  barLayout->addWidget(closeButton_);
  barLayout->addWidget(title_, 1);
  layout->addWidget(bar);

  canvas_ = new PhotoViewerCanvas(controller_, this);
  auto* canvasLayout = new QVBoxLayout(canvas_);
  progress_ = new ProgressCircle(36, canvas_);
  progress_->setObjectName(QStringLiteral("pageProgressCircle"));
  progress_->setColor(Qt::white);
  canvasLayout->addWidget(progress_, 0, Qt::AlignCenter);
  layout->addWidget(canvas_, 1);

  captionBar_ = new QFrame(this);
  captionBar_->setObjectName(QStringLiteral("captionBarFrame"));
  captionBar_->setAutoFillBackground(true);
  QPalette barPalette = captionBar_->palette();
  barPalette.setColor(QPalette::Window, QColor(0, 0, 0, 138));
  captionBar_->setPalette(barPalette);
  auto* captionLayout = new QVBoxLayout(captionBar_);
  captionLayout->setContentsMargins(16, 16, 16, 16);
  caption_ = new QLabel(captionBar_);
  caption_->setObjectName(QStringLiteral("captionLabel"));
  caption_->setTextFormat(Qt::PlainText);  // captions come with bundles from other computers
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setWordWrap(true);
  setTextStyle(caption_, TextStyle::Body);
  setTextColor(caption_, Qt::white);
  captionLayout->addWidget(caption_);
  layout->addWidget(captionBar_);

  connect(controller_, &PhotoViewerController::changed, this, &PhotoViewer::render);
  render();
}

void PhotoViewer::render() {
  title_->setText(controller_->title());
  const PhotoViewerController::PageState state = controller_->pageState(controller_->currentIndex());
  progress_->setVisible(controller_->count() > 0 && (state == PhotoViewerController::PageState::Resolving ||
                                                     state == PhotoViewerController::PageState::Decoding));
  const std::optional<QString> caption = controller_->caption();
  captionBar_->setVisible(caption.has_value());
  caption_->setText(caption.value_or(QString()));
}

void PhotoViewer::closeViewer() {
  if (Route* route = Route::of(this)) route->close();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: controller_->showPrevious(); break;
    case Qt::Key_Right: controller_->showNext(); break;
    case Qt::Key_Escape: closeViewer(); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void PhotoViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

}  // namespace tw
