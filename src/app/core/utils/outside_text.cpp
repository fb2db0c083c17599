#include "core/utils/outside_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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

qsizetype textCutPoint(const QString& text, qsizetype maxLength) {
  if (text.size() <= maxLength) return text.size();
  if (maxLength <= 0) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(maxLength);
  qsizetype cut = maxLength;
  if (!finder.isAtBoundary()) cut = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
  // Qt 6.4's finder can report a boundary inside a surrogate pair (after
  // Indic script, say): the pair is never split, whatever it says.
  if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
  return cut;
}

QString cutAtCharacterBoundary(const QString& text, qsizetype maxLength) {
  return text.left(textCutPoint(text, maxLength));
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
  if (out.size() > maxLength) out = out.left(textCutPoint(out, maxLength)).trimmed();
  return out;
}

}  // namespace tw
