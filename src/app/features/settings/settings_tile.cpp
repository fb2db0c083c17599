#include "features/settings/settings_tile.h"

#include "shell/icons.h"
#include "shell/text_roles.h"
#include "shell/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace tw {

SettingsTile::SettingsTile(const QString& iconName, const QString& title, const QString& subtitle, bool chevron,
                           QWidget* parent)
    : PressableRow(parent) {
  setObjectName(QStringLiteral("settingsTile"));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(16);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("iconLabel"));
  icon->setProperty("iconName", iconName);
  icon->setPixmap(Icons::pixmap(iconName, 24, colors().onSurfaceVariant));
  icon->setFixedSize(24, 24);
  row->addWidget(icon, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title_, TextStyle::Body);
  setTextColor(title_, colors().onSurface);
  subtitle_ = new QLabel(subtitle, this);
  subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
  subtitle_->setWordWrap(true);
  setTextStyle(subtitle_, TextStyle::Small);
  setTextColor(subtitle_, colors().onSurfaceVariant);
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);

  if (chevron) {
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("chevronLabel"));
    mark->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 24, colors().onSurfaceVariant));
    mark->setFixedSize(24, 24);
    row->addWidget(mark, 0, Qt::AlignVCenter);
  }
}

void SettingsTile::paintEvent(QPaintEvent*) {
  if (!isHovered() && !hasFocus()) return;
  if (!isEnabled()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPressShade(painter);
}

void SettingsTile::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A disabled entry is drawn faded and shows the arrow cursor.
    if (isEnabled()) {
      setGraphicsEffect(nullptr);
      setCursor(Qt::PointingHandCursor);
    } else {
      auto* fade = new QGraphicsOpacityEffect(this);
      fade->setOpacity(kDisabledEntryOpacity);
      setGraphicsEffect(fade);
      setCursor(Qt::ArrowCursor);
    }
  }
  QWidget::changeEvent(event);
}

}  // namespace tw
