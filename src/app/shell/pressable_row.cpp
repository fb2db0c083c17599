/*
 * Turns left clicks and press keys into one clicked() signal and paints the hover and focus look.
 * The enter and leave handlers keep the hover flag and request a repaint; paintPressShade reads
 * it, while the base paintEvent draws only the focus ring.
 */
#include "shell/pressable_row.h"

#include "shell/theme.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tw {

bool isPressKey(const QKeyEvent& event) {
  const int key = event.key();
  // Enter on the keypad carries KeypadModifier, which would otherwise fail the test for no
  // modifiers.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
         !event.isAutoRepeat();
}

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void PressableRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // An unaccepted press would go on to the parent, and the release that emits clicked() would
    // not arrive here.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the row before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    Q_EMIT clicked();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PressableRow::keyPressEvent(QKeyEvent* event) {
  if (isPressKey(*event)) {
    event->accept();
    Q_EMIT clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PressableRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PressableRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void PressableRow::paintPressShade(QPainter& painter, int radius, bool focusRing) const {
  if (isHovered() || hasFocus()) {
    QColor veil = colors().onSurface;
    veil.setAlpha(hasFocus() ? 31 : 20);
    if (radius > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(veil);
      painter.drawRoundedRect(QRectF(rect()), radius, radius);
    } else {
      painter.fillRect(rect(), veil);
    }
  }
  if (focusRing && hasFocus()) paintFocusRing(painter, radius);
}

void paintFocusRing(QPainter& painter, const QRect& rect, double cornerRadius) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colors().primary, 2));
  // A 2 px pen reaches 1 px either side of its path, so the inset keeps the stroke inside rect.
  painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
}

void PressableRow::paintFocusRing(QPainter& painter, int radius) const {
  // The ring's path lies 1 px inside the edge, so radius 12 becomes 11; radius 0 stays 0. Without
  // tw:: the member would hide the free function.
  tw::paintFocusRing(painter, rect(), std::max(0, radius - 1));
}

void PressableRow::paintEvent(QPaintEvent*) {
  if (!hasFocus() || !isEnabled()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintFocusRing(painter, focusRingRadius_);
}

}  // namespace tw
