#include "modules/steel_coil/v2/widgets/inline_barcode_scanner.h"

#include "core/async/tasks.h"
#include "core/barcodes/barcode_display_text.h"
#include "core/barcodes/live_barcode_scanner.h"
#include "shell/elided_text_label.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::coil {

InlineBarcodeScanner::InlineBarcodeScanner(LiveBarcodeScanner* scanner, std::function<void(const QString&)> onDetected,
                                           int height, QWidget* parent)
    : QWidget(parent), scanner_(scanner), onDetected_(std::move(onDetected)) {
  setObjectName(QStringLiteral("inlineBarcodeScanner"));
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  torch_ = new QToolButton(this);
  torch_->setObjectName(QStringLiteral("torchButton"));
  torch_->setToolTip(QStringLiteral("Torch"));
  torch_->setIconSize(QSize(22, 22));
  torch_->setFixedSize(40, 40);
  torch_->setCursor(Qt::PointingHandCursor);
  torch_->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0, 0, 0, 110); border: none; border-radius: 20px; }"));

  error_ = new QWidget(this);
  error_->setObjectName(QStringLiteral("scannerErrorWidget"));
  auto* errorLayout = new QVBoxLayout(error_);
  errorLayout->setAlignment(Qt::AlignCenter);
  auto* icon = new QLabel(error_);
  icon->setPixmap(Icons::pixmap(QStringLiteral("photo_camera"), 40, colors().onSurfaceVariant));
  icon->setAlignment(Qt::AlignCenter);
  errorText_ = new QLabel(error_);
  errorText_->setObjectName(QStringLiteral("scannerErrorLabel"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  setTextColor(errorText_, colors().onSurfaceVariant);
  errorLayout->addWidget(icon);
  errorLayout->addWidget(errorText_);
  error_->hide();

  connect(torch_, &QToolButton::clicked, this, [this]() {
    if (scanner_) runAndForget(scanner_->toggleTorch());
  });
  if (scanner_) {
    connect(scanner_, &LiveBarcodeScanner::previewFrame, this, [this](const QImage& frame) {
      frame_ = frame;
      update();
    });
    connect(scanner_, &LiveBarcodeScanner::detected, this, [this](const QStringList& values) {
      if (values.isEmpty()) return;
      const QString value = values.front().trimmed();
      if (!value.isEmpty() && onDetected_) onDetected_(value);
    });
    connect(scanner_, &LiveBarcodeScanner::failed, this, [this]() { showFailure(); });
    connect(scanner_, &LiveBarcodeScanner::torchChanged, this, [this]() { updateTorch(); });
    if (scanner_->failure()) showFailure();
  }
  updateTorch();
}

void InlineBarcodeScanner::showFailure() {
  if (!scanner_ || !scanner_->failure()) return;
  const bool refused = *scanner_->failure() == ScannerFailure::permissionRefused;
  errorText_->setText(refused ? QStringLiteral("Camera permission required.\nUse manual entry below.")
                              : QStringLiteral("Camera unavailable. Use manual entry below."));
  error_->show();
  torch_->hide();
  update();
}

void InlineBarcodeScanner::updateTorch() {
  const bool on = scanner_ && scanner_->torchOn();
  torch_->setIcon(Icons::icon(on ? QStringLiteral("flash_on") : QStringLiteral("flash_off"), Qt::white));
  torch_->setProperty("torchOn", on);
}

void InlineBarcodeScanner::resizeEvent(QResizeEvent*) {
  torch_->move(width() - torch_->width() - 8, 8);
  error_->setGeometry(rect());
}

void InlineBarcodeScanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  painter.setClipPath(clip);
  if (error_->isVisible()) {
    painter.fillRect(rect(), colors().surfaceContainerHighest);
    return;
  }
  painter.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) {
    // The picture fills the area; what sticks out is cropped.
    const QSize scaled = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()),
        frame_);
  }
  const QRectF aim((width() - kAimingFrame.width()) / 2.0, (height() - kAimingFrame.height()) / 2.0,
                   kAimingFrame.width(), kAimingFrame.height());
  painter.setPen(QPen(QColor(255, 255, 255, 180), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(aim, 10, 10);
}

CommittedBarcodeBox::CommittedBarcodeBox(int height, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("committedBarcodeBox"));
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  layout->setAlignment(Qt::AlignCenter);
  auto* icon = new QLabel(this);
  icon->setPixmap(Icons::pixmap(QStringLiteral("check_circle"), 40, QColor(0x4C, 0xAF, 0x50)));
  icon->setAlignment(Qt::AlignCenter);
  barcode_ = new ElidedTextLabel(QString(), 3, this);
  barcode_->setObjectName(QStringLiteral("committedBarcodeLabel"));
  barcode_->setAlignment(Qt::AlignCenter);
  setTextStyle(barcode_, TextStyle::Title);
  setTextColor(barcode_, colors().onSurface);
  layout->addWidget(icon);
  layout->addWidget(barcode_);
}

void CommittedBarcodeBox::setBarcode(const QString& barcode) { barcode_->setFullText(barcodeDisplayText(barcode)); }

void CommittedBarcodeBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), InlineBarcodeScanner::kRadius, InlineBarcodeScanner::kRadius);
  painter.fillPath(shape, colors().surfaceContainerHighest);
}

}  // namespace tw::coil
