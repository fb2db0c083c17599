/*
 * Shows photos as square tiles and fills them in as their paths and thumbnails arrive. setPhotos
 * matches tiles to photos by id, then starts a walk that resolves stored paths; applyResolved
 * gives each result to the tiles that need it and starts a load where no outcome is known.
 * Resolved paths, images and failures are kept by path in the grid, so a tile made later can be
 * filled from them at once. The coroutines can outlive the grid, so they check a guarded pointer
 * after every wait before touching a member.
 */
#include "shared/widgets/photos_grid.h"

#include "core/async/tasks.h"
#include "core/utils/app_paths.h"
#include "shared/widgets/thumbnail_loader.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/pressable_row.h"
#include "shell/square_grid_layout.h"
#include "shell/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

PhotoPathResolver documentsPathResolver() {
  return [](QString relativePath) -> QCoro::Task<QString> { co_return AppPaths::inDocuments(relativePath); };
}

PhotoTile::PhotoTile(qint64 photoId, QWidget* parent) : QWidget(parent), photoId_(photoId) {
  setObjectName(QStringLiteral("photoTile"));
  setProperty("photoId", photoId);
  setCursor(Qt::PointingHandCursor);
  // A tile is a control: Tab reaches it, Enter or Space taps it, the Menu key
  // long-presses it.
  setFocusPolicy(Qt::StrongFocus);
  // The position is read when the press fires, so a tile that has moved since reports its present
  // place.
  LongPress::attach(this, [this](QPoint) { Q_EMIT longPressed(position_); });
}

void PhotoTile::showPlaceholder() {
  state_ = State::Placeholder;
  image_ = QImage();
  update();
}

void PhotoTile::showImage(const QImage& image) {
  state_ = State::Image;
  image_ = image;
  update();
}

void PhotoTile::showBroken() {
  state_ = State::Broken;
  image_ = QImage();
  update();
}

// Draws the cropped photo, or an icon on a plain ground for the other states and for a null image.
void PhotoTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 8, 8);
  painter.setClipPath(clip);
  if (state_ == State::Image && !image_.isNull()) {
    // Cover the square: scale until both sides fill it, crop the middle.
    const QSize covered = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 400 x 300 image in a 120 x 120 tile is scaled to 160 x 120 and drawn at x = -20, so the
    // clip cuts 20 pixels from the left and from the right.
    const QRect target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                       covered.height());
    painter.drawImage(target, image_);
  } else {
    painter.fillRect(rect(), colors().surfaceContainerHighest);
    // A quarter of the shorter side, held between 20 and 40: a 120 pixel tile gets 30, a 60 pixel
    // tile 20 and a 200 pixel tile 40.
    const int side = std::clamp(std::min(width(), height()) / 4, 20, 40);
    const QString icon = state_ == State::Broken ? QStringLiteral("broken_image") : QStringLiteral("image");
    const QPixmap pm = Icons::pixmap(icon, side, colors().onSurfaceVariant, devicePixelRatioF());
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), pm);
  }
  if (hasFocus()) {
    // The keyboard's mark: a ring in the primary colour along the edge.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors().primary, 3));
    // A pen 3 wide reaches 1.5 to either side of its line, so the inset of 1.5 keeps the whole
    // ring inside the tile.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
  }
}

void PhotoTile::keyPressEvent(QKeyEvent* event) {
  if (isPressKey(*event)) {
    event->accept();
    Q_EMIT tapped(position_);
    return;
  }
  QWidget::keyPressEvent(event);
}

void PhotoTile::mousePressEvent(QMouseEvent* event) {
  // Pressing another button while the left one is held clears the flag, which cancels the tap.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void PhotoTile::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the tile, so dragging off it before letting go cancels the tap.
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (tap) Q_EMIT tapped(position_);
}

PhotosGrid::PhotosGrid(QWidget* parent) : QWidget(parent), resolver_(documentsPathResolver()) {
  setObjectName(QStringLiteral("photosGrid"));
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);
  canvas_ = new QWidget;
  canvas_->setObjectName(QStringLiteral("photosCanvasWidget"));
  grid_ = new SquareGridLayout(kColumns, kGap, canvas_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("photosScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(canvas_);
  outer_->addWidget(scroll_);
  updateMode();
}

void PhotosGrid::setInsets(const QMargins& insets) {
  // The margins belong to the tiles' layout, not to the scroll area around it, so they scroll with
  // the photos.
  grid_->setContentsMargins(insets);
  updateGeometry();
}

// Takes ownership through the layout, which makes the widget a child of the grid. The previous one
// is deleted once control returns to the event loop.
void PhotosGrid::setEmptyWidget(QWidget* empty) {
  if (empty_) empty_->deleteLater();
  empty_ = empty;
  if (empty) outer_->addWidget(empty);
  updateMode();
}

void PhotosGrid::setShrinkWrap(bool shrinkWrap) {
  if (shrinkWrap_ == shrinkWrap) return;
  shrinkWrap_ = shrinkWrap;
  if (shrinkWrap) {
    // takeWidget leaves the canvas without a parent, so it must be given one here. Changing a
    // parent also hides a widget; updateMode below shows it again if there are photos.
    scroll_->takeWidget();
    canvas_->setParent(this);
    outer_->insertWidget(0, canvas_);
  } else {
    outer_->removeWidget(canvas_);
    scroll_->setWidget(canvas_);
  }
  updateMode();
}

void PhotosGrid::updateMode() {
  const bool none = photos_.isEmpty();
  scroll_->setVisible(!shrinkWrap_ && !none);
  canvas_->setVisible(!none);
  if (empty_) empty_->setVisible(none);
  // Shrink-wrapped, the height follows the tiles' layout (height for width);
  // empty without an empty control, the grid is 0 pixels tall.
  if (none && !empty_) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  } else if (shrinkWrap_ || none) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  updateGeometry();
}

// Read from the layout because the hash of tiles has no order.
QList<PhotoTile*> PhotosGrid::tiles() const {
  QList<PhotoTile*> out;
  for (int i = 0; i < grid_->count(); ++i) {
    if (auto* tile = qobject_cast<PhotoTile*>(grid_->itemAt(i)->widget())) out << tile;
  }
  return out;
}

// Each photo takes its tile out of tiles_, so what is left there belongs to removed photos. Going
// from ids 5, 6, 7 to 7, 8, 5 reuses 7 and 5, makes 8 and drops 6. Ids must be distinct, as the
// hash holds one tile per id.
void PhotosGrid::setPhotos(QList<GridPhoto> photos) {
  photos_ = std::move(photos);
  QHash<qint64, QPointer<PhotoTile>> kept;
  for (int i = 0; i < photos_.size(); ++i) {
    const GridPhoto& photo = photos_[i];
    QPointer<PhotoTile> tile = tiles_.take(photo.id);
    if (!tile) {
      tile = new PhotoTile(photo.id, canvas_);
      connect(tile, &PhotoTile::tapped, this, [this](int position) {
        // The callback is looked up at the tap, so setOnTap also works for tiles that already
        // exist.
        if (onTap_) onTap_(position);
      });
      connect(tile, &PhotoTile::longPressed, this, [this](int position) {
        if (onLongPress_) onLongPress_(position);
      });
    }
    tile->setPosition(i);
    grid_->insertWidget(i, tile);
    kept.insert(photo.id, tile);
  }
  for (const QPointer<PhotoTile>& gone : std::as_const(tiles_)) {
    if (!gone) continue;
    // Taken out of the layout now, since deleteLater leaves the tile alive for a while and tiles()
    // would still list it.
    grid_->removeWidget(gone);
    gone->deleteLater();
  }
  tiles_ = std::move(kept);
  // Must follow the assignment of tiles_, where applyResolved looks tiles up.
  for (const GridPhoto& photo : std::as_const(photos_)) {
    if (resolved_.contains(photo.filepath)) applyResolved(photo.filepath);
  }
  updateMode();
  runAndForget(resolveWalk());
}

QCoro::Task<> PhotosGrid::resolveWalk() {
  QPointer<PhotosGrid> self(this);
  // The list and the resolver are copied because setPhotos or setPathResolver may replace the
  // members during a wait.
  const QList<GridPhoto> photos = photos_;
  const PhotoPathResolver resolver = resolver_;
  for (const GridPhoto& photo : photos) {
    if (resolved_.contains(photo.filepath)) continue;
    const QString absolute = co_await resolver(photo.filepath);
    if (!self) co_return;  // the grid was closed meanwhile
    resolved_.insert(photo.filepath, absolute);
    applyResolved(photo.filepath);
  }
}

void PhotosGrid::applyResolved(const QString& relativePath) {
  const QString absolute = resolved_.value(relativePath);
  // Several photos may share one path, so the search does not stop at the first match.
  for (const GridPhoto& photo : std::as_const(photos_)) {
    if (photo.filepath != relativePath) continue;
    PhotoTile* tile = tiles_.value(photo.id);
    if (!tile) continue;
    // A tile that already shows the outcome for this path is left alone.
    if (tile->absolutePath() == absolute && tile->state() != PhotoTile::State::Placeholder) continue;
    tile->setAbsolutePath(absolute);
    if (auto it = images_.constFind(absolute); it != images_.constEnd()) {
      tile->showImage(*it);
    } else if (broken_.contains(absolute)) {
      tile->showBroken();
    } else {
      tile->showPlaceholder();
      runAndForget(loadImage(absolute));
    }
  }
}

// The path is taken by value because the caller's string is gone by the time the load ends. Tiles
// are looked up by path afterwards, as they may have been removed, added or given another path
// meanwhile.
QCoro::Task<> PhotosGrid::loadImage(QString absolutePath) {
  QPointer<PhotosGrid> self(this);
  ThumbnailLoader* loader = loader_ ? loader_ : &ThumbnailLoader::instance();
  const QImage image = co_await loader->load(absolutePath, kThumbnailSide);
  if (!self) co_return;
  if (image.isNull()) {
    broken_.insert(absolutePath, true);
  } else {
    images_.insert(absolutePath, image);
  }
  for (const QPointer<PhotoTile>& tile : std::as_const(tiles_)) {
    if (!tile || tile->absolutePath() != absolutePath) continue;
    if (image.isNull()) {
      tile->showBroken();
    } else {
      tile->showImage(image);
    }
  }
}

}  // namespace tw
