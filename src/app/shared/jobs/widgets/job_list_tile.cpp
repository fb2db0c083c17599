/*
 * Builds the pressable rows of a list card and draws the shade on them. The base lays an empty
 * horizontal row over the tile and derived tiles fill it from the left, so the order of the add
 * calls is the order on screen. JobListTile adds the icon, the column of texts, an empty layout
 * for trailing widgets and then the chevron; its later calls fill that inner layout or change the
 * texts in place.
 */
#include "shared/jobs/widgets/job_list_tile.h"

#include "shell/elided_text_label.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace tw {

ElidedTextLabel* makeTileTitle(const QString& text, QWidget* parent, bool wrap) {
  auto* title = new ElidedTextLabel(text, wrap ? 2 : 1, parent);
  title->setObjectName(QStringLiteral("titleLabel"));
  title->setTextFormat(Qt::PlainText);
  setTextStyle(title, TextStyle::Body);
  return title;
}

ElidedTextLabel* makeTileSubtitle(const QString& text, QWidget* parent) {
  auto* subtitle = new ElidedTextLabel(text, 2, parent);
  subtitle->setObjectName(QStringLiteral("subtitleLabel"));
  subtitle->setTextFormat(Qt::PlainText);
  setTextStyle(subtitle, TextStyle::Small);
  setTextColor(subtitle, colors().onSurfaceVariant);
  subtitle->setVisible(!text.isEmpty());
  return subtitle;
}

JobListTileBase::JobListTileBase(int minimumHeight, const QMargins& margins, int spacing, Veil veil, QWidget* parent)
    : PressableRow(parent), veil_(veil) {
  setCursor(Qt::PointingHandCursor);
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

// Paints nothing unless the tile is hovered or focused; with skipWhenDisabled a disabled tile
// stays bare even then. Qt paints children after their parent, so the icon and texts lie over the
// shade.
void JobListTileBase::paintEvent(QPaintEvent*) {
  if (!isHovered() && !hasFocus()) return;
  if (veil_.skipWhenDisabled && !isEnabled()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPressShade(painter, 12, veil_.focusRing);
}

JobListTile::JobListTile(const QString& iconName, const QString& title, QWidget* parent)
    : JobListTileBase(56, QMargins(16, 10, 12, 10), 14, Veil{}, parent) {
  if (!iconName.isEmpty()) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(Icons::pixmap(iconName, 24, colors().onSurfaceVariant));
    icon->setFixedSize(24, 24);
    row()->addWidget(icon, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = makeTileTitle(title, this, true);
  setTextColor(title_, colors().onSurface);
  subtitle_ = new ElidedTextLabel(QString(), 2, this);
  subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
  subtitle_->setTextFormat(Qt::PlainText);
  setTextStyle(subtitle_, TextStyle::Small);
  setTextColor(subtitle_, colors().onSurfaceVariant);
  // Hidden until setSubtitle brings a text: a hidden widget takes no room in the column, nor the 2
  // px of spacing above it.
  subtitle_->hide();
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  // Stretch 1 gives the texts the width the other parts leave over, which holds those at the right
  // edge.
  row()->addLayout(texts, 1);
  trailing_ = new QHBoxLayout;
  trailing_->setSpacing(8);
  row()->addLayout(trailing_);
  addChevron();
}

void JobListTile::setTitle(const QString& title) { title_->setFullText(title); }

void JobListTile::setSubtitle(const QString& subtitle) {
  subtitle_->setFullText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

// The chevron already stands in the row by now, so a widget added to row() itself would land to
// the right of it; the inner layout keeps the place before it.
void JobListTile::addTrailing(QWidget* widget) {
  widget->setParent(this);
  trailing_->addWidget(widget, 0, Qt::AlignVCenter);
}

}  // namespace tw
