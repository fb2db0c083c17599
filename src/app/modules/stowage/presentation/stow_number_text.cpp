#include "modules/stowage/presentation/stow_number_text.h"

#include "core/utils/number_text.h"

namespace tw {

QString stowTrimmedText(double value, int decimals) {
  std::string text = fixedText(value, decimals);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return QString::fromStdString(text);
}

QString stowFixedText(double value, int decimals) { return fixedQText(value, decimals); }

QString stowTonnageText(double tonnageMt) { return stowTrimmedText(tonnageMt) + QStringLiteral(" mt"); }

QString stowSignedTonnageText(double deltaMt) {
  const QString text = stowTonnageText(deltaMt);
  return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

}  // namespace tw
