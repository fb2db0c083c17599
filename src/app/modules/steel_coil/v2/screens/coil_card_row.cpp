#include "modules/steel_coil/v2/screens/coil_card_row.h"

#include "shared/jobs/widgets/job_list_tile.h"
#include "shell/elided_text_label.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tw::coil {

CardRow::CardRow(const QString& iconName, const QString& title, const QString& objectName, QWidget* parent,
                 const QString& subtitle)
    : PressableRow(parent) {
  setObjectName(objectName);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title);
  setMinimumHeight(60);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(16, 10, 12, 10);
  line->setSpacing(16);
  if (!iconName.isEmpty()) {
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, 24, colors().primary));
    line->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = makeTileTitle(title, this, false);
  subtitle_ = makeTileSubtitle(subtitle, this);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  trailing_ = new QLabel(this);
  trailing_->setObjectName(QStringLiteral("countLabel"));
  setTextStyle(trailing_, TextStyle::Title);
  setTextColor(trailing_, colors().primary);
  trailing_->hide();
  auto* chevron = new QLabel(this);
  chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, colors().onSurfaceVariant));
  line->addLayout(texts, 1);
  line->addWidget(trailing_);
  line->addWidget(chevron);
}

void CardRow::setTitle(const QString& title) {
  title_->setFullText(title);
  setAccessibleName(title);
}

void CardRow::setSubtitle(const QString& subtitle) {
  subtitle_->setFullText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

void CardRow::setTrailingText(const QString& text) {
  trailing_->setText(text);
  trailing_->setVisible(!text.isEmpty());
}

void CardRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().surfaceContainerLow);
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
  if (isHovered() || hasFocus()) {
    painter.setBrush(QColor(0, 0, 0, hasFocus() ? 20 : 10));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
}

}  // namespace tw::coil
