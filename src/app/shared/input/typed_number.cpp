#include "shared/input/typed_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text[from..] is an exponent: "e" or "E", an optional sign, digits.
bool isExponent(const std::string& text, std::size_t from) {
  if (from >= text.size() || (text[from] != 'e' && text[from] != 'E')) return false;
  std::size_t i = from + 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<double> readTypedNumber(const QString& text, TypedNumberForm form) {
  std::string plain = text.trimmed().toStdString();
  if (plain.empty()) return std::nullopt;
  const bool hasSign = plain[0] == '+' || plain[0] == '-';
  int digits = 0;
  int points = 0;
  bool exponent = false;
  for (std::size_t i = hasSign ? 1 : 0; i < plain.size(); ++i) {
    char& c = plain[i];
    if (c == ',') c = '.';
    if (c == '.') {
      ++points;
    } else if (isDigit(c)) {
      ++digits;
    } else if (form == TypedNumberForm::WithExponent && digits > 0 && isExponent(plain, i)) {
      exponent = true;
      break;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  // from_chars takes a "-" but no "+".
  double value = 0;
  const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
  const char* last = plain.data() + plain.size();
  const auto format = exponent ? std::chars_format::general : std::chars_format::fixed;
  const auto [end, error] = std::from_chars(first, last, value, format);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool isRefusedNumberText(const QString& text, const TypedNumberReader& read) {
  if (text.trimmed().isEmpty()) return false;
  return !(read ? read(text) : readTypedNumber(text)).has_value();
}

}  // namespace tw
