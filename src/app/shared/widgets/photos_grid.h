#pragma once
// The photo thumbnail grid: 3 columns of square tiles, 8 px apart, one tile
// per photo in list order, each tile keyed by the photo's id so it keeps its
// image when photos are added or removed.
//
// A tile first shows a placeholder (an image icon on the strongest surface
// colour); the grid resolves each stored relative path once (one photo at a
// time, in order) and then shows the photo cropped to the square, decoded on
// a background pool. A file that is missing or cannot be decoded keeps a
// placeholder with a broken-image icon. Click: onTap(position); right click:
// onLongPress(position).
//
//   auto* grid = new PhotosGrid;
//   grid->setInsets(QMargins(12, 12, 12, 12));
//   grid->setOnTap([this](int i) { view(i); });
//   grid->setPhotos({{photo.filepath, photo.id}, ...});

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tw {

class SquareGridLayout;
class ThumbnailLoader;

struct GridPhoto {
  QString filepath;  // stored path, relative to the documents folder
  qint64 id = 0;     // the photo's row id
};

// Resolves a stored relative path to an absolute one.
using PhotoPathResolver = std::function<QCoro::Task<QString>(QString relativePath)>;

// The documents folder joined with the relative path.
PhotoPathResolver documentsPathResolver();

class PhotoTile : public QWidget {
  Q_OBJECT
 public:
  enum class State { Placeholder, Image, Broken };

  PhotoTile(qint64 photoId, QWidget* parent = nullptr);
  qint64 photoId() const { return photoId_; }
  int position() const { return position_; }
  State state() const { return state_; }
  const QString& absolutePath() const { return absolutePath_; }

  void setPosition(int position) { position_ = position; }
  void setAbsolutePath(const QString& path) { absolutePath_ = path; }
  void showPlaceholder();
  void showImage(const QImage& image);
  void showBroken();

 Q_SIGNALS:
  void tapped(int position);
  void longPressed(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  qint64 photoId_;
  int position_ = 0;
  State state_ = State::Placeholder;
  QString absolutePath_;
  QImage image_;
  bool pressed_ = false;
};

class PhotosGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 3;
  static constexpr int kGap = 8;
  static constexpr int kThumbnailSide = 360;

  explicit PhotosGrid(QWidget* parent = nullptr);

  // New photos (in display order): tiles are matched by id, and a walk
  // resolves the paths not resolved yet.
  void setPhotos(QList<GridPhoto> photos);
  const QList<GridPhoto>& photos() const { return photos_; }

  void setOnTap(std::function<void(int)> onTap) { onTap_ = std::move(onTap); }
  void setOnLongPress(std::function<void(int)> onLongPress) { onLongPress_ = std::move(onLongPress); }
  // What shows instead of the grid when there are no photos (the grid takes
  // ownership); null shows nothing and the grid takes no space.
  void setEmptyWidget(QWidget* empty);
  // Set: as tall as its rows, never scrolls by itself (it sits in a
  // scrolling form). Clear (the default): fills the space given and scrolls.
  void setShrinkWrap(bool shrinkWrap);
  bool shrinkWrap() const { return shrinkWrap_; }
  void setInsets(const QMargins& insets);
  void setPathResolver(PhotoPathResolver resolver) { resolver_ = std::move(resolver); }
  void setThumbnailLoader(ThumbnailLoader* loader) { loader_ = loader; }

  QList<PhotoTile*> tiles() const;  // in display order
  PhotoTile* tileFor(qint64 photoId) const { return tiles_.value(photoId); }
  // The resolved absolute path of a relative one, empty when not resolved.
  QString resolvedPath(const QString& relativePath) const { return resolved_.value(relativePath); }
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  QCoro::Task<> resolveWalk();
  QCoro::Task<> loadImage(QString absolutePath);
  void applyResolved(const QString& relativePath);
  void updateMode();

  QList<GridPhoto> photos_;
  QHash<qint64, QPointer<PhotoTile>> tiles_;
  QHash<QString, QString> resolved_;  // relative -> absolute, for the grid's whole life
  QHash<QString, QImage> images_;     // absolute -> decoded thumbnail
  QHash<QString, bool> broken_;       // absolute paths that gave no image
  std::function<void(int)> onTap_;
  std::function<void(int)> onLongPress_;
  PhotoPathResolver resolver_;
  ThumbnailLoader* loader_ = nullptr;
  QVBoxLayout* outer_;
  QScrollArea* scroll_;
  QWidget* canvas_;
  SquareGridLayout* grid_;
  QPointer<QWidget> empty_;
  bool shrinkWrap_ = false;
};

}  // namespace tw
