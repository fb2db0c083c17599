#pragma once
// The photo viewer's state without widgets: the photo on screen, its title
// and caption, the stored paths resolved to absolute ones, the decoded
// images of the shown page and its neighbours, and the zoom and pan of the
// shown photo.
//
// Zoom is relative to the fitted size (the photo scaled to fit the viewport
// with its proportions kept, centred): from 1 up to kMaxZoom. Paging resets
// it. Images are decoded off the user-interface thread through the photo
// pipeline's reader (allocation limit, orientation applied); a file that
// cannot be read leaves its page empty.

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw {

class PhotoViewerController : public QObject {
  Q_OBJECT
 public:
  // A stored relative path to its absolute path.
  using Resolver = std::function<QCoro::Task<QString>(QString relativePath)>;

  static constexpr double kMaxZoom = 8.0;
  // Longest side a photo is decoded at: enough for the deepest zoom on a
  // large screen without holding full camera resolution.
  static constexpr int kDecodeBound = 4096;

  enum class PageState { Resolving, Decoding, Shown, Unreadable };

  // captions are made as long as paths (none where missing); initialIndex
  // is kept inside the list. resolver empty: the photo store's.
  PhotoViewerController(QStringList paths, QList<std::optional<QString>> captions, int initialIndex,
                        Resolver resolver = {}, QObject* parent = nullptr);
  ~PhotoViewerController() override;

  int count() const { return static_cast<int>(paths_.size()); }
  int currentIndex() const { return current_; }
  // "3 / 7".
  QString title() const;
  std::optional<QString> caption() const;
  const QStringList& paths() const { return paths_; }

  // Pages the user turns to; outside the list nothing happens.
  void setCurrentIndex(int index);
  void showNext() { setCurrentIndex(current_ + 1); }
  void showPrevious() { setCurrentIndex(current_ - 1); }

  // Resolves every path in order, then starts decoding around the current
  // page. Started by the constructor; awaitable for tests.
  QCoro::Task<> resolved();
  std::optional<QString> resolvedPath(int index) const;
  PageState pageState(int index) const;
  // The decoded image of a page (null when not decoded or dropped).
  QImage image(int index) const { return images_.value(index); }
  // Pages whose images are held now.
  QList<int> decodedPages() const;

  // The viewport the photo is fitted into.
  void setViewportSize(QSizeF size);
  QSizeF viewportSize() const { return viewport_; }
  double zoom() const { return zoom_; }
  bool isFitted() const { return zoom_ <= 1.0; }
  // Where the current photo is drawn in the viewport; empty without image.
  QRectF imageRect() const;
  // Zooms by factor keeping the point under anchor (viewport coordinates)
  // in place; the zoom stays within 1 .. kMaxZoom.
  void zoomAt(double factor, QPointF anchor);
  // Moves a zoomed photo; it never leaves a gap where it could cover.
  void panBy(QPointF delta);
  void resetZoom();
  // A horizontal drag at fitted size ended after dx pixels: far enough
  // (a sixth of the viewport width, at least 48 pixels) turns the page.
  void finishDrag(double dx);

 Q_SIGNALS:
  // Title, caption, page, image or zoom changed.
  void changed();
  // Every path is resolved.
  void allResolved();

 private:
  QCoro::Task<> resolveAll();
  QCoro::Task<> decode(int index, QString absolutePath);
  void updateDecodedWindow();
  QSizeF fittedSize() const;
  void clampPan();

  QStringList paths_;
  QList<std::optional<QString>> captions_;
  int current_ = 0;
  Resolver resolver_;
  QHash<int, QString> resolved_;
  bool allResolved_ = false;
  QHash<int, QImage> images_;
  QSet<int> decoding_;
  QSet<int> unreadable_;
  QSizeF viewport_;
  double zoom_ = 1.0;
  QPointF pan_;  // offset of the photo's centre from the viewport's centre
};

}  // namespace tw
