#include "core/utils/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tw {
namespace {

// The shortest round-trip digits of |value| and its decimal exponent n, so
// that |value| = 0.d1d2...dk x 10^n.
struct Digits {
  std::string digits;
  int n = 0;
};

Digits shortestDigits(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string s(buf, res.ptr);
  const auto e = s.find('e');
  Digits d;
  for (size_t i = 0; i < e; ++i) {
    if (s[i] != '.') d.digits.push_back(s[i]);
  }
  d.n = std::atoi(s.c_str() + e + 1) + 1;
  return d;
}

std::string special(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

std::string layout(double value, bool keepPointOnWhole, bool exponents = true) {
  if (!std::isfinite(value)) return special(value);
  if (value == 0) return keepPointOnWhole ? "0.0" : "0";
  const Digits d = shortestDigits(value);
  const int k = static_cast<int>(d.digits.size());
  const int n = d.n;
  std::string out = value < 0 ? "-" : "";
  if (k <= n && (n <= 21 || !exponents)) {
    out += d.digits;
    out.append(static_cast<size_t>(n - k), '0');
    if (keepPointOnWhole) out += ".0";
  } else if (0 < n && (n <= 21 || !exponents)) {
    out += d.digits.substr(0, static_cast<size_t>(n));
    out += '.';
    out += d.digits.substr(static_cast<size_t>(n));
  } else if ((-6 < n || !exponents) && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (k > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += (n - 1 >= 0) ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

}  // namespace

std::string numberText(double value) { return layout(value, false); }

std::string doubleText(double value) { return layout(value, true); }

std::string numberTextWithoutExponent(double value, bool keepPointOnWhole) {
  return layout(value, keepPointOnWhole, false);
}

double roundSignificant(double value, int digits) {
  if (!std::isfinite(value) || value == 0) return value;
  digits = std::clamp(digits, 1, 17);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
  double out = value;
  std::from_chars(buf, res.ptr, out, std::chars_format::scientific);
  return out;
}

std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) return special(value);
  decimals = std::clamp(decimals, 0, 100);
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  // Enough fraction digits to hold the exact binary value (a double with
  // binary exponent e has at most 52 - e fraction digits), so that the digit
  // after the last kept one decides the rounding without any doubt.
  int precision = decimals + 1;
  if (magnitude != 0) {
    const int e = std::ilogb(magnitude);
    precision = std::max(precision, std::min(1100, 53 - e));
  }
  std::string buf(static_cast<size_t>(precision) + 400, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, precision);
  std::string exact(buf.data(), res.ptr);
  const auto point = exact.find('.');
  std::string whole = exact.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : exact.substr(point + 1);
  fraction.resize(static_cast<size_t>(std::max<int>(decimals + 1, static_cast<int>(fraction.size()))), '0');

  std::string kept = whole + fraction.substr(0, static_cast<size_t>(decimals));
  if (fraction[static_cast<size_t>(decimals)] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<size_t>(i)] == '9') {
        kept[static_cast<size_t>(i)] = '0';
      } else {
        ++kept[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  const size_t wholeLen = kept.size() - static_cast<size_t>(decimals);
  // A value that rounds to zero is no negative figure.
  const bool allZero = kept.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !allZero ? "-" : "";
  out += kept.substr(0, wholeLen);
  if (decimals > 0) {
    out += '.';
    out += kept.substr(wholeLen);
  }
  return out;
}

std::string groupThousands(const std::string& text) {
  size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t end = text.find_first_not_of("0123456789", start);
  if (end == std::string::npos) end = text.size();
  std::string digits = text.substr(start, end - start);
  std::string grouped;
  const size_t len = digits.size();
  for (size_t i = 0; i < len; ++i) {
    grouped += digits[i];
    const size_t remaining = len - i - 1;
    if (remaining > 0 && remaining % 3 == 0) grouped += ',';
  }
  return text.substr(0, start) + grouped + text.substr(end);
}

std::string groupedFixedText(double value, int decimals) {
  const std::string text = fixedText(value, decimals);
  if (!std::isfinite(value)) return text;
  return groupThousands(text);
}

double roundHalfAwayFromZero(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::string text = fixedText(value, decimals);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

QString fixedQText(double value, int decimals) { return QString::fromStdString(fixedText(value, decimals)); }

std::string signedFixedText(double value, int decimals) {
  std::string text = fixedText(value, decimals);
  if (text.front() != '-') text.insert(text.begin(), '+');
  return text;
}

QString signedFixedQText(double value, int decimals) {
  return QString::fromStdString(signedFixedText(value, decimals));
}

std::partial_ordering compareDecimals(double a, double b, int decimals) {
  if (a == b) return std::partial_ordering::equivalent;
  return roundHalfAwayFromZero(a, decimals) <=> roundHalfAwayFromZero(b, decimals);
}

}  // namespace tw
