#include "features/hub/module_card.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tw {

QString ModuleCard::objectNameFor(const QString& moduleId) {
  QString name;
  bool upper = false;
  for (const QChar c : moduleId) {
    if (c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(' ')) {
      upper = !name.isEmpty();
      continue;
    }
    name += upper ? c.toUpper() : c;
    upper = false;
  }
  return name + QStringLiteral("Card");
}

ModuleCard::ModuleCard(const QString& moduleId, const QString& title, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), moduleId_(moduleId) {
  setObjectName(objectNameFor(moduleId));
  setProperty("moduleId", moduleId);
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(0);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("iconLabel"));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setPixmap(Icons::pixmap(iconName, 48, colors().primary));
  icon_->setProperty("iconName", iconName);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("titleLabel"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  setTextStyle(title_, TextStyle::Title);
  setTextColor(title_, colors().onSurface);
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("badgeLabel"));
  badge_->setAlignment(Qt::AlignCenter);
  setTextStyle(badge_, TextStyle::Small);
  setTextColor(badge_, colors().primary);
  // The badge's line is kept when it is hidden, so a card with a badge keeps
  // its icon and title level with its neighbours'.
  badge_->setFixedHeight(badge_->fontMetrics().height());
  QSizePolicy keep = badge_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  badge_->setSizePolicy(keep);
  badge_->hide();

  for (QLabel* label : {icon_, title_, badge_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addStretch(1);
  layout->addWidget(icon_);
  layout->addSpacing(12);
  layout->addWidget(title_);
  layout->addSpacing(4);
  layout->addWidget(badge_);
  layout->addStretch(1);
}

void ModuleCard::setBadge(const std::optional<QString>& badge) {
  badge_->setText(badge.value_or(QString()));
  badge_->setVisible(badge.has_value());
}

void ModuleCard::keyPressEvent(QKeyEvent* event) {
  // Enter opens the card as Space does.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ModuleCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  QColor fill = colors().surfaceContainerLow;
  if (isDown()) {
    fill = colors().surfaceContainerHighest;
  } else if (underMouse()) {
    fill = colors().surfaceContainer;
  }
  painter.fillPath(path, fill);
  painter.setPen(QPen(colors().outlineVariant, 1));
  painter.drawPath(path);
  if (hasFocus()) {
    painter.setPen(QPen(colors().primary, 2));
    painter.drawPath(path);
  }
}

}  // namespace tw
