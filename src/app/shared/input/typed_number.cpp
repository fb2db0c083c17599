#include "shared/input/typed_number.h"

#include "shared/input/input_filters.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tw {
namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

const InputFilters& filtersOf(NumberFieldKind kind) {
  switch (kind) {
    case NumberFieldKind::SignedDecimal: return signedDecimalInputFormatters();
    case NumberFieldKind::Integer: return integerInputFormatters();
    case NumberFieldKind::Decimal: break;
  }
  return decimalInputFormatters();
}

// Checks the whole part of a thousands-grouped text: one to three digits,
// then groups of exactly three, each after a ",". A run without commas of
// any length passes too.
bool wellGrouped(const QString& whole) {
  if (!whole.contains(u',')) return true;
  const QStringList groups = whole.split(u',');
  if (groups.front().isEmpty() || groups.front().size() > 3) return false;
  for (qsizetype i = 1; i < groups.size(); ++i) {
    if (groups.at(i).size() != 3) return false;
  }
  return true;
}

}  // namespace

std::optional<long long> readWholeNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || !passesInputFilters(integerInputFormatters(), trimmed)) return std::nullopt;
  std::string plain;
  plain.reserve(static_cast<std::size_t>(trimmed.size()));
  for (QChar c : trimmed) {
    if (!isDigit(c)) return std::nullopt;
    plain += static_cast<char>(c.unicode());
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::optional<double> readTypedNumber(const QString& text, NumberFormat format) {
  if (format.kind == NumberFieldKind::Integer) {
    const std::optional<long long> whole = readWholeNumber(text);
    return whole ? std::optional<double>(static_cast<double>(*whole)) : std::nullopt;
  }
  const QString trimmed = text.trimmed();
  // The kind's characters first, then the form of a number.
  if (trimmed.isEmpty() || !passesInputFilters(filtersOf(format.kind), trimmed)) return std::nullopt;
  std::string plain;
  plain.reserve(static_cast<std::size_t>(trimmed.size()));
  qsizetype i = 0;
  if (format.kind == NumberFieldKind::SignedDecimal && trimmed.front() == u'-') {
    plain += '-';
    i = 1;
  }
  QString whole;  // the digits and commas before the decimal mark
  bool marked = false;
  int digits = 0;
  for (; i < trimmed.size(); ++i) {
    const QChar c = trimmed.at(i);
    const bool mark = c == u'.' || (c == u',' && format.comma == CommaReading::DecimalPoint);
    if (isDigit(c)) {
      ++digits;
      plain += static_cast<char>(c.unicode());
      if (!marked) whole += c;
    } else if (mark) {
      if (marked) return std::nullopt;
      marked = true;
      plain += '.';
    } else if (c == u',' && format.comma == CommaReading::Thousands && !marked) {
      whole += c;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || !wellGrouped(whole)) return std::nullopt;
  double value = 0;
  const char* first = plain.data();
  const char* last = plain.data() + plain.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> readKeptNumber(const QString& text, const QString& shownText, std::optional<double> shownValue,
                                     NumberFormat format) {
  if (text == shownText) return shownValue;
  return readTypedNumber(text, format);
}

bool isRefusedNumberText(const QString& text, NumberFormat format) {
  if (text.trimmed().isEmpty()) return false;
  return !readTypedNumber(text, format).has_value();
}

QString notANumberSentence(const QString& label) {
  if (label.isEmpty()) return QStringLiteral("A field is not a number.");
  return label + QStringLiteral(" is not a number.");
}

QString numberFormatHint(NumberFormat format) {
  if (format.kind == NumberFieldKind::Integer) return QStringLiteral("A whole number: digits only.");
  QString hint;
  switch (format.comma) {
    case CommaReading::DecimalPoint:
      hint = QStringLiteral("A comma is read as the decimal point: 12,5 is 12.5.");
      break;
    case CommaReading::Thousands: hint = QStringLiteral("Commas group thousands: 47,536.5 is 47536.5."); break;
    case CommaReading::NotRead: hint = QStringLiteral("Decimals take a point: 12.5 (no commas)."); break;
  }
  if (format.kind == NumberFieldKind::SignedDecimal) hint += QStringLiteral(" A \"-\" in front makes it negative.");
  return hint;
}

}  // namespace tw
