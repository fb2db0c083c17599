#include "shell/kit_dialog.h"

#include "shell/navigator.h"
#include "shell/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

namespace tw {

KitDialog::KitDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground, false);
  setAutoFillBackground(false);
}

void KitDialog::finishWith(QVariant result) {
  if (Route* route = Route::of(this); route && route->widget() == this) {
    route->close(std::move(result));
    return;
  }
  setProperty("twResult", result);
  if (result.isValid()) {
    accept();
  } else {
    QDialog::reject();
  }
}

void KitDialog::reject() {
  if (dismissible_) QDialog::reject();
}

void KitDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Enter in a field presses the button the dialog made its default, if it
  // made one; no other button becomes the default by itself (Qt would take
  // the first button after the focus, "Cancel" as likely as not). Enter on a
  // focused button presses that button (shell/desktop_input.h).
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!button->isDefault()) button->setAutoDefault(false);
  }
  placeOnHost();
}

void KitDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Rounded corners without a compositor: a mask rather than a translucent
  // window.
  static const bool masks = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (!masks) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void KitDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), colors().surfaceContainerHigh);
}

void KitDialog::placeOnHost() {
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  adjustSize();
  QRect area = host ? host->geometry() : QRect();
  if (!host || !host->isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  const QSize size = this->size().boundedTo(area.size() - QSize(32, 32));
  resize(size);
  move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

BottomSheet::BottomSheet(QWidget* parent) : KitDialog(parent) {
  setCornerRadius(24);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 10, 0, 16);
  outer->setSpacing(8);
  auto* handle = new QWidget(this);
  handle->setObjectName(QStringLiteral("sheetHandleWidget"));
  handle->setFixedSize(32, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colors().onSurfaceVariant.name()));
  outer->addWidget(handle, 0, Qt::AlignHCenter);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 8, 0, 0);
  body_->setSpacing(0);
  outer->addLayout(body_);
}

void BottomSheet::placeOnHost() {
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  QRect area = host ? host->geometry() : QRect();
  if (!host || !host->isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  const int width = std::min(kMaxWidth, area.width());
  const int wanted = layout() ? layout()->heightForWidth(width) : -1;
  const int height = std::min(wanted > 0 ? wanted : sizeHint().height(), area.height() * 9 / 10);
  setFixedWidth(width);
  resize(width, std::max(height, minimumSizeHint().height()));
  move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - this->height());
}

namespace {

Navigator& navigatorFor(const QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) throw std::logic_error("No navigator shows this screen");
  return *navigator;
}

}  // namespace

QCoro::Task<QVariant> showDialog(const QWidget* context, DialogBuilder builder, QString routeName, QVariant arguments) {
  return navigatorFor(context).showDialog(routeName, std::move(builder), std::move(arguments));
}

QCoro::Task<QVariant> showSheet(const QWidget* context, DialogBuilder builder, QString routeName, QVariant arguments) {
  return navigatorFor(context).showSheet(routeName, std::move(builder), std::move(arguments));
}

}  // namespace tw
