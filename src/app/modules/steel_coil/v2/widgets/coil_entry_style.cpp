#include "modules/steel_coil/v2/widgets/coil_entry_style.h"

#include "shell/theme.h"

#include <QLabel>

#include <cmath>

namespace tw::coil {

QColor tertiaryColor() {
  const TonalPalette seed = TonalPalette::fromColor(Theme::seedColor());
  return TonalPalette(std::fmod(seed.hue() + 60.0, 360.0), 24.0).tone(40);
}

QLabel* makeEntrySectionHeading(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  setTextStyle(label, TextStyle::Title);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  setTextColor(label, colors().primary);
  label->setContentsMargins(0, 12, 0, 2);
  return label;
}

}  // namespace tw::coil
