#include "core/utils/outside_text.h"

#include <QTextBoundaryFinder>

namespace tw {
namespace {

bool isLineBreakOrTab(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E)     // embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069)  // isolates
         || c == 0x200E || c == 0x200F    // left-to-right and right-to-left marks
         || c == 0x061C;                  // Arabic letter mark
}

}  // namespace

QString cutAtCharacterBoundary(const QString& text, qsizetype maxLength) {
  if (text.size() <= maxLength) return text;
  if (maxLength <= 0) return QString();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(maxLength);
  if (finder.isAtBoundary()) return text.left(maxLength);
  const qsizetype previous = finder.toPreviousBoundary();
  return text.left(previous < 0 ? 0 : previous);
}

bool isUnsafeTextCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isLineBreakOrTab(c) || isBidiControl(c) ||
         (c >= 0xD800 && c <= 0xDFFF);
}

QString cleanOutsideText(const QString& text, qsizetype maxLength) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      out.append(unit);
      out.append(text.at(++i));
      continue;
    }
    const char32_t c = unit.unicode();
    if (!isUnsafeTextCharacter(c)) {
      out.append(unit);
    } else if (isLineBreakOrTab(c)) {
      // "\r\n" is one break.
      if (c == U'\r' && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      out.append(QLatin1Char(' '));
    }
  }
  out = out.trimmed();
  if (out.size() > maxLength) out = cutAtCharacterBoundary(out, maxLength).trimmed();
  return out;
}

}  // namespace tw
