#include "modules/steel_coil/v2/utils/product_type_matcher.h"

#include <QRegularExpression>

namespace tw::coil {

std::pair<std::optional<ProductType>, std::optional<QString>> matchProductType(const std::optional<QString>& text) {
  if (!text) return {std::nullopt, std::nullopt};
  // Without UseUnicodePropertiesOption, \b knows only ASCII word characters.
  static const QRegularExpression hotRolled(QStringLiteral("\\bhr\\b|hot[ -]?rolled"));
  static const QRegularExpression coldRolled(QStringLiteral("\\bcr\\b|cold[ -]?rolled"));
  const QString lower = text->toLower();
  if (hotRolled.match(lower).hasMatch()) return {ProductType::hr, std::nullopt};
  if (coldRolled.match(lower).hasMatch()) return {ProductType::cr, std::nullopt};
  return {ProductType::other, *text};
}

}  // namespace tw::coil
