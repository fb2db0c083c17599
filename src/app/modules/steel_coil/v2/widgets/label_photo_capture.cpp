#include "modules/steel_coil/v2/widgets/label_photo_capture.h"

#include "core/async/tasks.h"
#include "core/storage/photo_storage_service.h"
#include "shared/widgets/progress_circle.h"
#include "shared/widgets/thumbnail_loader.h"
#include "shell/icons.h"
#include "shell/pressable_row.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {

namespace {
constexpr int kTileHeight = 180;
constexpr int kRadius = 12;
constexpr int kDecodeSide = 900;  // shorter side of the decoded photo
constexpr int kRecaptureHeight = 40;
}  // namespace

// The empty tile: a camera mark over "Capture Label Photo", or a spinner while busy.
class LabelPhotoCapture::Tile : public PressableRow {
 public:
  explicit Tile(QWidget* parent) : PressableRow(parent) {
    setObjectName(QStringLiteral("captureLabelTile"));
    setFixedHeight(kTileHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(6);
    content_ = new QWidget(this);
    auto* inner = new QVBoxLayout(content_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    auto* mark = new QLabel(content_);
    mark->setPixmap(Icons::pixmap(QStringLiteral("photo_camera"), 40, colors().primary));
    mark->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Capture Label Photo"), content_);
    title->setObjectName(QStringLiteral("captureLabelTitleLabel"));
    setTextStyle(title, TextStyle::Title);
    QFont semi = title->font();
    semi.setWeight(QFont::DemiBold);
    title->setFont(semi);
    setTextColor(title, colors().primary);
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("Required to start a coil"), content_);
    hint->setObjectName(QStringLiteral("captureLabelHintLabel"));
    setTextStyle(hint, TextStyle::Small);
    setTextColor(hint, colors().outline);
    hint->setAlignment(Qt::AlignCenter);
    inner->addWidget(mark);
    inner->addWidget(title);
    inner->addWidget(hint);
    layout->addWidget(content_, 0, Qt::AlignCenter);
    spinner_ = new ProgressCircle(36, this);
    spinner_->setObjectName(QStringLiteral("captureLabelProgressCircle"));
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
    setBusy(false);
  }

  void setBusy(bool busy) {
    busy_ = busy;
    content_->setVisible(!busy);
    spinner_->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
  bool isBusy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors().surfaceContainerHigh;
    if (isHovered() && !busy_) fill = fill.darker(104);
    painter.setPen(QPen(hasFocus() ? colors().primary : colors().outlineVariant, hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }

 private:
  QWidget* content_;
  ProgressCircle* spinner_;
  bool busy_ = false;
};

// The photo cropped to fill a 16:9 frame with rounded corners; a spinner until it is read.
// The frame is as tall as the empty tile, so taking the label photo (and the
// next coil's reset) moves nothing on the form below.
class LabelPhotoCapture::PhotoFrame : public QWidget {
 public:
  explicit PhotoFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("labelPhotoFrame"));
    spinner_ = new ProgressCircle(32, this);
    spinner_->setObjectName(QStringLiteral("labelPhotoProgressCircle"));
    setFixedSize(kTileHeight * 16 / 9, kTileHeight);
  }
  // resolved: the file has been read, whether or not it held a picture.
  void setImage(const QImage& image, bool resolved) {
    image_ = image;
    spinner_->setVisible(!resolved);
    update();
  }
  const QImage& image() const { return image_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    if (image_.isNull()) {
      painter.fillRect(rect(), colors().surfaceContainerHighest);
      return;
    }
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                       scaled.height());
    painter.drawImage(target, image_);
  }

 private:
  QImage image_;
  ProgressCircle* spinner_;
};

LabelPhotoCapture::LabelPhotoCapture(QWidget* parent, PhotoStorageService* storage)
    : QWidget(parent), storage_(storage ? storage : &PhotoStorageService::instance()) {
  setObjectName(QStringLiteral("labelPhotoCapture"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  tile_ = new Tile(this);
  photo_ = new PhotoFrame(this);
  recapture_ = new QPushButton(QStringLiteral("Re-capture"), this);
  recapture_->setObjectName(QStringLiteral("recaptureLabelButton"));
  recapture_->setIcon(Icons::icon(QStringLiteral("photo_camera"), colors().primary));
  setButtonStyle(recapture_, ButtonStyle::Text);
  recapture_->setFixedHeight(kRecaptureHeight);
  layout->addWidget(tile_);
  photoRow_ = new QHBoxLayout;
  photoRow_->setContentsMargins(0, 0, 0, 0);
  photoRow_->setSpacing(12);
  photoRow_->addWidget(photo_, 0, Qt::AlignLeft | Qt::AlignTop);
  photoRow_->addStretch(1);
  layout->addLayout(photoRow_);
  layout->addWidget(recapture_, 0, Qt::AlignLeft);
  connect(tile_, &PressableRow::clicked, this, [this]() {
    if (!busy_ && onCapture_) onCapture_();
  });
  connect(recapture_, &QPushButton::clicked, this, [this]() {
    if (!busy_ && onRecapture_) onRecapture_();
  });
  resolve();
}

void LabelPhotoCapture::setPhotoPath(const std::optional<QString>& photoPath) {
  photoPath_ = photoPath;
  if (!resolvedOnce_ || photoPath_ != resolvedFor_) resolve();
  render();
}

void LabelPhotoCapture::setOnRecapture(std::function<void()> onRecapture) {
  onRecapture_ = std::move(onRecapture);
  render();
}

void LabelPhotoCapture::setBesidePhoto(QWidget* panel) {
  panel->setParent(this);
  panel->setMaximumHeight(kTileHeight);
  photoRow_->insertWidget(1, panel, 100);
}

void LabelPhotoCapture::setBusy(bool busy) {
  busy_ = busy;
  render();
}

void LabelPhotoCapture::resolve() {
  resolvedOnce_ = true;
  resolvedFor_ = photoPath_;
  const quint64 generation = ++generation_;
  if (!photoPath_) {
    absolutePath_.reset();
    image_ = QImage();
    photo_->setImage(image_, false);
    render();
    return;
  }
  const QString absolute = storage_->absolutePath(*photoPath_);
  QPointer<LabelPhotoCapture> self(this);
  runAndForget([](QPointer<LabelPhotoCapture> self, QString absolute, quint64 generation) -> QCoro::Task<> {
    const QImage image = co_await ThumbnailLoader::instance().load(absolute, kDecodeSide);
    // A newer path asked for meanwhile wins; this result is dropped.
    if (!self || self->generation_ != generation) co_return;
    self->absolutePath_ = absolute;
    self->image_ = image;
    self->photo_->setImage(image, true);
    self->render();
  }(self, absolute, generation));
}

void LabelPhotoCapture::render() {
  const bool hasPhoto = photoPath_.has_value();
  tile_->setVisible(!hasPhoto);
  tile_->setBusy(busy_);
  photo_->setVisible(hasPhoto);
  // Where a photo can be taken again, its button's room is kept while there
  // is none: the photo arriving moves nothing below.
  QSizePolicy policy = recapture_->sizePolicy();
  policy.setRetainSizeWhenHidden(static_cast<bool>(onRecapture_));
  recapture_->setSizePolicy(policy);
  recapture_->setVisible(hasPhoto && static_cast<bool>(onRecapture_));
  recapture_->setEnabled(!busy_);
}

}  // namespace tw::coil
