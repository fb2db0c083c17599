#include "shared/input/input_filters.h"

namespace tw {

InputFilter::InputFilter(const QString& characterClass) : pattern_(characterClass) {}

QString InputFilter::apply(const QString& text) const {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (pattern_.match(QString(c)).hasMatch()) out += c;
  }
  return out;
}

const InputFilters& decimalInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("^[0-9.,]$"))};
  return filters;
}

const InputFilters& signedDecimalInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("^[0-9.,\\-]$"))};
  return filters;
}

const InputFilters& integerInputFormatters() {
  static const InputFilters filters{InputFilter(QStringLiteral("^[0-9]$"))};
  return filters;
}

QString applyInputFilters(const InputFilters& filters, QString text) {
  for (const auto& f : filters) text = f.apply(text);
  return text;
}

FilterValidator::FilterValidator(InputFilters filters, QObject* parent)
    : QValidator(parent), filters_(std::move(filters)) {}

QValidator::State FilterValidator::validate(QString& input, int& pos) const {
  const QString before = applyInputFilters(filters_, input.left(pos));
  const QString filtered = applyInputFilters(filters_, input);
  pos = int(before.size());
  input = filtered;
  return Acceptable;
}

}  // namespace tw
