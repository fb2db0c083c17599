#include "shared/jobs/widgets/job_list_tile.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>

namespace tw {

JobListTileBase::JobListTileBase(int minimumHeight, const QMargins& margins, int spacing, Veil veil, QWidget* parent)
    : PressableRow(parent), veil_(veil) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(minimumHeight);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(margins);
  row_->setSpacing(spacing);
}

QLabel* JobListTileBase::addChevron(bool fixedSize) {
  auto* chevron = new QLabel(this);
  chevron->setObjectName(QStringLiteral("chevronLabel"));
  chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 24, colors().onSurfaceVariant));
  if (fixedSize) chevron->setFixedSize(24, 24);
  row_->addWidget(chevron, 0, Qt::AlignVCenter);
  return chevron;
}

void JobListTileBase::paintEvent(QPaintEvent*) {
  if (!isHovered() && !hasFocus()) return;
  if (veil_.skipWhenDisabled && !isEnabled()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor veil = colors().onSurface;
  veil.setAlpha(hasFocus() ? 31 : 20);
  painter.setPen(Qt::NoPen);
  painter.setBrush(veil);
  painter.drawRoundedRect(rect(), 12, 12);
  if (veil_.focusRing && hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors().primary, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
  }
}

}  // namespace tw
