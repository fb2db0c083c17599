#include "core/utils/outside_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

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
  // ICU's character iterator keeps whole extended grapheme clusters (flags,
  // joined emoji, keycaps, a letter with its marks, CR LF) whatever script
  // surrounds them; Qt's own finder does not always. One iterator per
  // thread: making one reads the rules each time.
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  UErrorCode status = U_ZERO_ERROR;
  if (!characters) {
    characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) characters.reset();
  }
  qsizetype cut = maxLength;
  if (characters) {
    // Read-only alias: the text is not copied.
    const icu::UnicodeString view(false, reinterpret_cast<const UChar*>(text.utf16()),
                                  static_cast<int32_t>(text.size()));
    characters->setText(view);
    // ICU moves an offset inside a surrogate pair back to the pair's start
    // before looking for the boundary before it: start there.
    int32_t limit = static_cast<int32_t>(maxLength);
    if (text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate()) --limit;
    cut = limit;
    if (!characters->isBoundary(limit)) {
      const int32_t before = characters->preceding(limit);
      cut = before == icu::BreakIterator::DONE ? 0 : before;
    }
    // The iterator keeps a reference to its text: it holds the alias no
    // longer than this call.
    static const icu::UnicodeString nothing;
    characters->setText(nothing);
  }
  // Without the iterator (no character rules at hand) a code point at least
  // stays whole.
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
