#include "modules/stowage/widgets/stow_list_tile.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace tw {

StowListTile::StowListTile(const QString& title, const QString& subtitle, QWidget* parent) : PressableRow(parent) {
  setObjectName(QStringLiteral("stowListTile"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(64);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(16, 10, 8, 10);
  row_->setSpacing(4);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("titleLabel"));
  title_->setTextFormat(Qt::PlainText);
  setTextStyle(title_, TextStyle::Body);
  setTextColor(title_, colors().onSurface);
  subtitle_ = new QLabel(subtitle, this);
  subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setWordWrap(true);
  setTextStyle(subtitle_, TextStyle::Small);
  setTextColor(subtitle_, colors().onSurfaceVariant);
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row_->addLayout(texts, 1);
}

void StowListTile::setLeading(QWidget* widget) {
  widget->setParent(this);
  row_->insertWidget(0, widget, 0, Qt::AlignVCenter);
  row_->insertSpacing(1, 12);
}

void StowListTile::addTrailing(QWidget* widget) {
  widget->setParent(this);
  row_->addWidget(widget, 0, Qt::AlignVCenter);
}

void StowListTile::addChevron() {
  auto* mark = new QLabel(this);
  mark->setObjectName(QStringLiteral("chevronLabel"));
  mark->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 24, colors().onSurfaceVariant));
  mark->setFixedSize(24, 24);
  row_->addWidget(mark, 0, Qt::AlignVCenter);
}

void StowListTile::paintEvent(QPaintEvent*) {
  if ((!isHovered() && !hasFocus()) || !isEnabled()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor veil = colors().onSurface;
  veil.setAlpha(hasFocus() ? 31 : 20);
  painter.setPen(Qt::NoPen);
  painter.setBrush(veil);
  painter.drawRoundedRect(rect(), 12, 12);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors().primary, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
  }
}

}  // namespace tw
