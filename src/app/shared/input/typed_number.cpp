#include "shared/input/typed_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tw {

std::optional<double> readTypedNumber(const QString& text) {
  std::string plain = text.trimmed().toStdString();
  if (plain.empty()) return std::nullopt;
  const bool hasSign = plain[0] == '+' || plain[0] == '-';
  int digits = 0;
  int points = 0;
  for (std::size_t i = hasSign ? 1 : 0; i < plain.size(); ++i) {
    char& c = plain[i];
    if (c == ',') c = '.';
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  // from_chars takes a "-" but no "+".
  double value = 0;
  const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
  const char* last = plain.data() + plain.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace tw
