#include "core/widgets/photo_viewer_controller.h"

#include "core/async/tasks.h"
#include "core/images/image_decoding.h"
#include "core/storage/photo_storage_service.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tw {
namespace {

QImage decodePage(QString path) {
  const std::optional<QImage> image =
      decodeImageFileToFit(path, QSize(PhotoViewerController::kDecodeBound, PhotoViewerController::kDecodeBound));
  return image ? *image : QImage();
}

QCoro::Task<QString> storeResolver(QString relativePath) {
  co_return PhotoStorageService::instance().absolutePath(relativePath);
}

}  // namespace

PhotoViewerController::PhotoViewerController(QStringList paths, QList<std::optional<QString>> captions,
                                             int initialIndex, Resolver resolver, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), captions_(std::move(captions)), resolver_(std::move(resolver)) {
  captions_.resize(paths_.size());
  current_ = paths_.isEmpty() ? 0 : std::clamp(initialIndex, 0, static_cast<int>(paths_.size()) - 1);
  if (!resolver_) resolver_ = storeResolver;
  runAndForget(resolveAll());
}

PhotoViewerController::~PhotoViewerController() = default;

QString PhotoViewerController::title() const {
  return QStringLiteral("%1 / %2").arg(paths_.isEmpty() ? 0 : current_ + 1).arg(paths_.size());
}

std::optional<QString> PhotoViewerController::caption() const {
  return current_ < captions_.size() ? captions_[current_] : std::nullopt;
}

void PhotoViewerController::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  zoom_ = 1.0;
  pan_ = {};
  updateDecodedWindow();
  Q_EMIT changed();
}

QCoro::Task<> PhotoViewerController::resolveAll() {
  QPointer<PhotoViewerController> self(this);
  const QStringList paths = paths_;
  Resolver resolver = resolver_;
  for (int i = 0; i < paths.size(); ++i) {
    const QString absolute = co_await resolver(paths[i]);
    if (!self) co_return;
    resolved_.insert(i, absolute);
  }
  allResolved_ = true;
  updateDecodedWindow();
  Q_EMIT changed();
  Q_EMIT allResolved();
}

QCoro::Task<> PhotoViewerController::resolved() {
  if (allResolved_) co_return;
  co_await qCoro(this, &PhotoViewerController::allResolved);
}

std::optional<QString> PhotoViewerController::resolvedPath(int index) const {
  if (!allResolved_ || !resolved_.contains(index)) return std::nullopt;
  return resolved_.value(index);
}

PhotoViewerController::PageState PhotoViewerController::pageState(int index) const {
  if (!resolvedPath(index)) return PageState::Resolving;
  if (unreadable_.contains(index)) return PageState::Unreadable;
  if (images_.contains(index)) return PageState::Shown;
  return PageState::Decoding;
}

QList<int> PhotoViewerController::decodedPages() const {
  QList<int> pages = images_.keys();
  std::sort(pages.begin(), pages.end());
  return pages;
}

void PhotoViewerController::updateDecodedWindow() {
  auto inWindow = [this](int index) { return std::abs(index - current_) <= 1; };
  images_.removeIf([&](const auto& entry) { return !inWindow(entry.key()); });
  if (!allResolved_) return;
  for (int index = std::max(0, current_ - 1); index <= std::min(count() - 1, current_ + 1); ++index) {
    if (images_.contains(index) || decoding_.contains(index) || unreadable_.contains(index)) continue;
    decoding_.insert(index);
    runAndForget(decode(index, resolved_.value(index)));
  }
}

QCoro::Task<> PhotoViewerController::decode(int index, QString absolutePath) {
  QPointer<PhotoViewerController> self(this);
  QFuture<QImage> work = QtConcurrent::run(decodePage, absolutePath);
  const QImage image = co_await work;
  if (!self) co_return;
  decoding_.remove(index);
  if (image.isNull()) {
    unreadable_.insert(index);
  } else if (std::abs(index - current_) <= 1) {
    images_.insert(index, image);
    if (index == current_) clampPan();
  }
  Q_EMIT changed();
}

void PhotoViewerController::setViewportSize(QSizeF size) {
  if (size == viewport_) return;
  viewport_ = size;
  clampPan();
  Q_EMIT changed();
}

QSizeF PhotoViewerController::fittedSize() const {
  const QImage shown = image(current_);
  if (shown.isNull() || viewport_.isEmpty()) return {};
  return QSizeF(shown.size()).scaled(viewport_, Qt::KeepAspectRatio);
}

QRectF PhotoViewerController::imageRect() const {
  const QSizeF size = fittedSize() * zoom_;
  if (size.isEmpty()) return {};
  const QPointF centre = QPointF(viewport_.width() / 2, viewport_.height() / 2) + pan_;
  return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void PhotoViewerController::clampPan() {
  const QSizeF size = fittedSize() * zoom_;
  const double maxX = std::max(0.0, (size.width() - viewport_.width()) / 2);
  const double maxY = std::max(0.0, (size.height() - viewport_.height()) / 2);
  pan_ = QPointF(std::clamp(pan_.x(), -maxX, maxX), std::clamp(pan_.y(), -maxY, maxY));
}

void PhotoViewerController::zoomAt(double factor, QPointF anchor) {
  if (fittedSize().isEmpty() || factor <= 0) return;
  const double next = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
  if (next == zoom_) return;
  const QPointF viewCentre(viewport_.width() / 2, viewport_.height() / 2);
  const QPointF centre = viewCentre + pan_;
  const QPointF moved = anchor - (anchor - centre) * (next / zoom_);
  zoom_ = next;
  pan_ = moved - viewCentre;
  clampPan();
  Q_EMIT changed();
}

void PhotoViewerController::panBy(QPointF delta) {
  if (isFitted()) return;
  const QPointF before = pan_;
  pan_ += delta;
  clampPan();
  if (pan_ != before) Q_EMIT changed();
}

void PhotoViewerController::resetZoom() {
  if (zoom_ == 1.0 && pan_.isNull()) return;
  zoom_ = 1.0;
  pan_ = {};
  Q_EMIT changed();
}

void PhotoViewerController::finishDrag(double dx) {
  if (!isFitted()) return;
  const double threshold = std::max(48.0, viewport_.width() / 6);
  if (dx <= -threshold) {
    showNext();
  } else if (dx >= threshold) {
    showPrevious();
  }
}

}  // namespace tw
