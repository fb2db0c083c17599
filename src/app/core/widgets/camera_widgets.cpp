#include "core/widgets/camera_widgets.h"

#include "core/photos/camera_screen_controller.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tw {
namespace {

constexpr int kIconSize = 48;

QIcon paintedIcon(const std::function<void(QPainter&, const QRectF&)>& draw) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QRectF(0, 0, kIconSize, kIconSize));
  painter.end();
  return QIcon(pixmap);
}

QPointF at(const QRectF& r, double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); }

void drawBolt(QPainter& p, const QRectF& r) {
  QPainterPath bolt;
  bolt.moveTo(at(r, 0.58, 0.08));
  bolt.lineTo(at(r, 0.22, 0.56));
  bolt.lineTo(at(r, 0.47, 0.56));
  bolt.lineTo(at(r, 0.40, 0.92));
  bolt.lineTo(at(r, 0.78, 0.40));
  bolt.lineTo(at(r, 0.53, 0.40));
  bolt.closeSubpath();
  p.fillPath(bolt, Qt::white);
}

void drawSlash(QPainter& p, const QRectF& r) {
  p.setPen(QPen(Qt::black, r.width() * 0.16, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(r, 0.14, 0.14), at(r, 0.86, 0.86));
  p.setPen(QPen(Qt::white, r.width() * 0.07, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(r, 0.14, 0.14), at(r, 0.86, 0.86));
}

}  // namespace

CameraPreviewWidget::CameraPreviewWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cameraPreviewWidget"));
  setMinimumSize(160, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CameraPreviewWidget::setFrame(const QImage& frame) {
  frame_ = frame;
  update();
}

void CameraPreviewWidget::clear() {
  frame_ = QImage();
  update();
}

void CameraPreviewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (frame_.isNull()) return;
  const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame_);
}

ShutterButton::ShutterButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("shutterButton"));
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Take photo"));
  setAccessibleName(QStringLiteral("Take photo"));
  spin_ = new QTimer(this);
  spin_->setInterval(30);
  connect(spin_, &QTimer::timeout, this, [this]() {
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void ShutterButton::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  if (busy_) {
    spin_->start();
  } else {
    spin_->stop();
  }
  update();
}

void ShutterButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(3, 3, -3, -3);
  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(outer);
  const QRectF inner = outer.adjusted(8, 8, -8, -8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isEnabled() ? (isDown() ? QColor(220, 220, 220) : QColor(Qt::white)) : QColor(140, 140, 140));
  painter.drawEllipse(inner);
  if (busy_) {
    painter.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(inner.adjusted(10, 10, -10, -10), -angle_ * 16, 270 * 16);
  }
}

namespace {

QLabel* panelIcon(const QString& objectName, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setObjectName(objectName);
  icon->setPixmap(camera_icons::cameraOff(64));
  icon->setAlignment(Qt::AlignCenter);
  return icon;
}

// White on the black page whatever the style sheet gives labels.
QLabel* panelText(const QString& text, const QString& objectName, qreal scale, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * scale);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
  return label;
}

}  // namespace

QPushButton* makeChoosePhotosButton(const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(CameraScreenController::kChoosePhotos), parent);
  button->setObjectName(objectName);
  button->setIcon(Icons::icon(QStringLiteral("photo_library"), colors().onPrimary));
  button->setCursor(Qt::PointingHandCursor);
  setButtonStyle(button, ButtonStyle::Filled);
  button->setMinimumHeight(48);
  button->setMinimumWidth(220);
  return button;
}

CameraPermissionPanel::CameraPermissionPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("permissionPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addStretch();
  layout->addWidget(panelIcon(QStringLiteral("permissionIconLabel"), this));
  layout->addWidget(
      panelText(QStringLiteral("Camera permission needed"), QStringLiteral("permissionHeadingLabel"), 1.3, true, this));
  layout->addWidget(panelText(QStringLiteral("Enable camera access in Settings to capture photos."),
                              QStringLiteral("permissionTextLabel"), 1.0, false, this));

  openSettings_ = new QPushButton(QStringLiteral("Open Settings"), this);
  openSettings_->setObjectName(QStringLiteral("openSettingsButton"));
  connect(openSettings_, &QPushButton::clicked, this, &CameraPermissionPanel::openSettingsRequested);
  layout->addWidget(openSettings_, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  choose_ = makeChoosePhotosButton(QStringLiteral("permissionChoosePhotosButton"), this);
  connect(choose_, &QPushButton::clicked, this, &CameraPermissionPanel::choosePhotosRequested);
  layout->addWidget(choose_, 0, Qt::AlignHCenter);
  layout->addStretch();
}

void CameraPermissionPanel::setCanOpenSettings(bool can) { openSettings_->setVisible(can); }

void CameraPermissionPanel::setChoosing(bool busy) { choose_->setEnabled(!busy); }

CameraUnavailablePanel::CameraUnavailablePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cameraUnavailablePanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addStretch();
  layout->addWidget(panelIcon(QStringLiteral("unavailableIconLabel"), this));
  reason_ = panelText(QString(), QStringLiteral("errorLabel"), 1.3, true, this);
  layout->addWidget(reason_);
  layout->addWidget(panelText(QStringLiteral("Photos saved on this computer can be added instead."),
                              QStringLiteral("unavailableHintLabel"), 1.0, false, this));
  layout->addSpacing(8);
  choose_ = makeChoosePhotosButton(QStringLiteral("choosePhotosButton"), this);
  connect(choose_, &QPushButton::clicked, this, &CameraUnavailablePanel::choosePhotosRequested);
  layout->addWidget(choose_, 0, Qt::AlignHCenter);
  layout->addStretch();
}

void CameraUnavailablePanel::setReason(const QString& reason) { reason_->setText(reason); }

void CameraUnavailablePanel::setChoosing(bool busy) { choose_->setEnabled(!busy); }

namespace camera_icons {

QIcon back() {
  return paintedIcon([](QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, r.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(at(r, 0.78, 0.5), at(r, 0.24, 0.5));
    p.drawPolyline(QPolygonF({at(r, 0.48, 0.26), at(r, 0.24, 0.5), at(r, 0.48, 0.74)}));
  });
}

QIcon flash(FlashMode mode) {
  return paintedIcon([mode](QPainter& p, const QRectF& r) {
    switch (mode) {
      case FlashMode::off:
        drawBolt(p, r);
        drawSlash(p, r);
        break;
      case FlashMode::autoFlash: {
        drawBolt(p, r.adjusted(-r.width() * 0.12, 0, -r.width() * 0.12, 0));
        QFont font;
        font.setBold(true);
        font.setPixelSize(static_cast<int>(r.height() * 0.36));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(at(r, 0.62, 0.52), at(r, 1.0, 0.98)), Qt::AlignCenter, QStringLiteral("A"));
        break;
      }
      case FlashMode::always: drawBolt(p, r); break;
      case FlashMode::torch: {
        QPainterPath torch;
        torch.moveTo(at(r, 0.26, 0.10));
        torch.lineTo(at(r, 0.74, 0.10));
        torch.lineTo(at(r, 0.74, 0.26));
        torch.lineTo(at(r, 0.62, 0.42));
        torch.lineTo(at(r, 0.62, 0.92));
        torch.lineTo(at(r, 0.38, 0.92));
        torch.lineTo(at(r, 0.38, 0.42));
        torch.lineTo(at(r, 0.26, 0.26));
        torch.closeSubpath();
        p.fillPath(torch, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(at(r, 0.5, 0.58), r.width() * 0.05, r.width() * 0.05);
        break;
      }
    }
  });
}

QPixmap cameraOff(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0, 0, size, size);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 200, 200));
  p.drawRoundedRect(QRectF(at(r, 0.10, 0.30), at(r, 0.90, 0.80)), size * 0.08, size * 0.08);
  p.drawRect(QRectF(at(r, 0.36, 0.22), at(r, 0.64, 0.32)));
  p.setBrush(Qt::black);
  p.drawEllipse(at(r, 0.5, 0.55), size * 0.14, size * 0.14);
  p.setPen(QPen(Qt::black, size * 0.12, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(r, 0.12, 0.12), at(r, 0.88, 0.88));
  p.setPen(QPen(QColor(200, 200, 200), size * 0.05, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(r, 0.12, 0.12), at(r, 0.88, 0.88));
  p.end();
  return pixmap;
}

}  // namespace camera_icons

void applyCameraPalette(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Button, QColor(40, 40, 40));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace tw
