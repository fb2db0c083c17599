#include "modules/stowage/widgets/stow_list_tile.h"

#include "shell/elided_text_label.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

StowListTile::StowListTile(const QString& title, const QString& subtitle, QWidget* parent)
    : JobListTileBase(64, QMargins(16, 10, 8, 10), 4, Veil{true, true}, parent) {
  setObjectName(QStringLiteral("stowListTile"));
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = makeTileTitle(title, this, false);
  setTextColor(title_, colors().onSurface);
  subtitle_ = makeTileSubtitle(subtitle, this);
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
