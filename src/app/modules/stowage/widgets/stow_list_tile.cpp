#include "modules/stowage/widgets/stow_list_tile.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace tw {

StowListTile::StowListTile(const QString& title, const QString& subtitle, QWidget* parent)
    : JobListTileBase(64, QMargins(16, 10, 8, 10), 4, Veil{true, true}, parent) {
  setObjectName(QStringLiteral("stowListTile"));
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
  row()->addLayout(texts, 1);
}

void StowListTile::setLeading(QWidget* widget) {
  widget->setParent(this);
  row()->insertWidget(0, widget, 0, Qt::AlignVCenter);
  row()->insertSpacing(1, 12);
}

void StowListTile::addTrailing(QWidget* widget) {
  widget->setParent(this);
  row()->addWidget(widget, 0, Qt::AlignVCenter);
}

}  // namespace tw
