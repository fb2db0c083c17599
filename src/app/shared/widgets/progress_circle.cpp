#include "shared/widgets/progress_circle.h"

#include "shell/theme.h"

#include <QPainter>

namespace tw {

ProgressCircle::ProgressCircle(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(colors().primary) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this]() {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void ProgressCircle::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ProgressCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = std::max(2.0, diameter_ / 10.0);
  QPen pen(color_, stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void ProgressCircle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void ProgressCircle::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

}  // namespace tw
