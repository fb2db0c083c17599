#include "features/settings/busy_circle.h"

#include "shell/theme.h"

#include <QPainter>

namespace tw {

BusyCircle::BusyCircle(int diameter, QWidget* parent) : QWidget(parent), color_(colors().primary) {
  setObjectName(QStringLiteral("busyCircle"));
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(40);
  connect(&timer_, &QTimer::timeout, this, [this]() {
    angle_ = (angle_ + 24) % 360;
    update();
  });
}

void BusyCircle::setColor(const QColor& color) {
  color_ = color;
  update();
}

void BusyCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int stroke = std::max(2, width() / 10);
  QPen pen(color_, stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  // Qt angles are in 1/16 degree, counter-clockwise from three o'clock.
  painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void BusyCircle::showEvent(QShowEvent* event) {
  timer_.start();
  QWidget::showEvent(event);
}

void BusyCircle::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace tw
