#include "modules/tools/widgets/range_slider.h"

#include "shell/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tw {

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void RangeSlider::setSteps(int steps) {
  steps_ = std::max(1, steps);
  setValues(start_, end_);
}

void RangeSlider::setValues(int start, int end) {
  start_ = std::clamp(start, 0, steps_);
  end_ = std::clamp(end, start_, steps_);
  update();
}

QSize RangeSlider::sizeHint() const { return {240, 2 * kHandleRadius + 12}; }
QSize RangeSlider::minimumSizeHint() const { return {4 * kHandleRadius + 20, 2 * kHandleRadius + 12}; }

int RangeSlider::trackLeft() const { return kHandleRadius + 2; }
int RangeSlider::trackRight() const { return std::max(trackLeft() + 1, width() - kHandleRadius - 2); }

int RangeSlider::xForValue(int value) const {
  return trackLeft() + int(std::lround(double(trackRight() - trackLeft()) * value / steps_));
}

int RangeSlider::valueForX(int x) const {
  const double fraction = double(x - trackLeft()) / double(trackRight() - trackLeft());
  return std::clamp(int(std::lround(fraction * steps_)), 0, steps_);
}

QPoint RangeSlider::handleCentre(Handle handle) const {
  return {xForValue(handle == Handle::start ? start_ : end_), height() / 2};
}

void RangeSlider::moveHandle(Handle handle, int value) {
  int start = start_;
  int end = end_;
  if (handle == Handle::start) {
    start = std::clamp(value, 0, end_);
  } else {
    end = std::clamp(value, start_, steps_);
  }
  if (start == start_ && end == end_) return;
  start_ = start;
  end_ = end;
  update();
  emit valuesChanged(start_, end_);
}

void RangeSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = colors();
  const int y = height() / 2;
  const QColor active = isEnabled() ? c.primary : c.outline;
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surfaceContainerHighest);
  painter.drawRoundedRect(QRectF(trackLeft(), y - 2, trackRight() - trackLeft(), 4), 2, 2);
  painter.setBrush(active);
  const int startX = xForValue(start_);
  const int endX = xForValue(end_);
  painter.drawRoundedRect(QRectF(startX, y - 3, endX - startX, 6), 3, 3);
  for (Handle handle : {Handle::start, Handle::end}) {
    const QPoint centre = handleCentre(handle);
    if (hasFocus() && handle == active_) {
      QColor halo = c.primary;
      halo.setAlpha(50);
      painter.setBrush(halo);
      painter.drawEllipse(centre, kHandleRadius + 5, kHandleRadius + 5);
    }
    painter.setBrush(active);
    painter.drawEllipse(centre, kHandleRadius, kHandleRadius);
  }
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int x = int(event->position().x());
  const int toStart = std::abs(x - xForValue(start_));
  const int toEnd = std::abs(x - xForValue(end_));
  if (toStart != toEnd) {
    active_ = toStart < toEnd ? Handle::start : Handle::end;
  } else {
    // Handles on one spot: the side pressed on says which one moves.
    active_ = x < xForValue(start_) ? Handle::start : Handle::end;
  }
  dragging_ = true;
  moveHandle(active_, valueForX(x));
  update();
  event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  moveHandle(active_, valueForX(int(event->position().x())));
  event->accept();
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  event->accept();
}

void RangeSlider::keyPressEvent(QKeyEvent* event) {
  const int value = active_ == Handle::start ? start_ : end_;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: moveHandle(active_, value - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: moveHandle(active_, value + 1); break;
    case Qt::Key_Home: moveHandle(active_, 0); break;
    case Qt::Key_End: moveHandle(active_, steps_); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void RangeSlider::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason) active_ = Handle::start;
  if (event->reason() == Qt::BacktabFocusReason) active_ = Handle::end;
  QWidget::focusInEvent(event);
}

bool RangeSlider::focusNextPrevChild(bool next) {
  // Tab walks the two handles before it leaves the slider.
  if (next && active_ == Handle::start) {
    active_ = Handle::end;
    update();
    return true;
  }
  if (!next && active_ == Handle::end) {
    active_ = Handle::start;
    update();
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

}  // namespace tw
