#include "shared/input/input_filters.h"

#include <algorithm>

namespace tw {

// Anchored on the whole text: "^[0-9.,]*$" for the class "[0-9.,]".
InputFilter::InputFilter(const QString& characterClass)
    : pattern_(QStringLiteral("^") + characterClass + QStringLiteral("*$")) {}

bool InputFilter::acceptsAll(const QString& text) const { return pattern_.match(text).hasMatch(); }

const InputFilters& decimalInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("[0-9.,]"))};
  return filters;
}

const InputFilters& signedDecimalInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("[0-9.,\\-]"))};
  return filters;
}

const InputFilters& integerInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("[0-9]"))};
  return filters;
}

bool passesInputFilters(const InputFilters& filters, const QString& text) {
  return std::all_of(filters.begin(), filters.end(), [&text](const InputFilter& f) { return f.acceptsAll(text); });
}

}  // namespace tw
