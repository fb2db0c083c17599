#include "modules/hold_condition/widgets/hc_widgets.h"

#include "shared/widgets/load_error_panel.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace tw {

QColor hcSeverityColor(HcSeverity severity) {
  switch (severity) {
    case HcSeverity::minor: return QColor::fromRgba(0xFF00897B);
    case HcSeverity::moderate: return QColor::fromRgba(0xFFFF8F00);
    case HcSeverity::significant: return QColor::fromRgba(0xFFE64A19);
    case HcSeverity::critical: return QColor::fromRgba(0xFFD32F2F);
  }
  return QColor::fromRgba(0xFF00897B);
}

QLabel* makeTintedChip(const QString& text, const QColor& colour, const QString& objectName, QWidget* parent) {
  auto* chip = new QLabel(text, parent);
  chip->setObjectName(objectName);
  chip->setTextFormat(Qt::PlainText);
  setTextStyle(chip, TextStyle::Small);
  QColor fill = colour;
  fill.setAlphaF(0.15);
  chip->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; color: %3; font-weight: 600; border-radius: 11px; "
                                     "padding: 3px 10px; }")
                          .arg(objectName, fill.name(QColor::HexArgb), colour.name()));
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

PickerField::PickerField(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setMinimumHeight(44);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(
      QStringLiteral("QPushButton#%1 { text-align: left; background: %2; border: 1px solid %3; "
                     "border-radius: 8px; padding: 0 8px 0 12px; } "
                     "QPushButton#%1:focus { border: 2px solid %4; }")
          .arg(objectName, colors().surfaceContainerLowest.name(), colors().outline.name(), colors().primary.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 8, 0);
  row->setSpacing(8);
  value_ = new QLabel(this);
  value_->setObjectName(objectName + QStringLiteral("ValueLabel"));
  value_->setTextFormat(Qt::PlainText);
  value_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setTextStyle(value_, TextStyle::Body);
  auto* arrow = new QLabel(this);
  arrow->setPixmap(Icons::pixmap(QStringLiteral("expand_more"), 24, colors().onSurfaceVariant));
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(value_, 1);
  row->addWidget(arrow);
}

void PickerField::setValue(const QString& value, const QString& placeholder) {
  value_->setText(value.isEmpty() ? placeholder : value);
  setTextColor(value_, value.isEmpty() ? colors().outline : colors().onSurface);
}

HcPickRow::HcPickRow(const QString& text, bool current, QWidget* parent) : PressableRow(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 6, 20, 6);
  auto* label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("rowLabel"));
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, TextStyle::Body);
  row->addWidget(label, 1);
  if (current) {
    auto* check = new QLabel(this);
    check->setObjectName(QStringLiteral("checkLabel"));
    check->setPixmap(Icons::pixmap(QStringLiteral("check"), 22, colors().primary));
    row->addWidget(check);
  }
}

void HcPickRow::paintEvent(QPaintEvent*) {
  if (!isHovered() && !hasFocus()) return;
  QPainter painter(this);
  paintPressShade(painter, 0, false);
}

}  // namespace tw
