#include "core/export/xml/xml_text.h"

#include <cstdint>
#include <cstring>

namespace tw {

namespace {

bool isAllowedBmpUnit(char16_t u) {
  if (u < 0x20) return u == u'\t' || u == u'\n' || u == u'\r';
  return u != 0xFFFE && u != 0xFFFF;
}

}  // namespace

QString dropInvalidXmlChars(const QString& text) {
  const qsizetype n = text.size();
  const QChar* data = text.constData();
  // Most texts are clean: return them without copying.
  qsizetype i = 0;
  for (; i < n; ++i) {
    const char16_t u = data[i].unicode();
    if (QChar::isHighSurrogate(u)) {
      if (i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
        ++i;
        continue;
      }
      break;
    }
    if (QChar::isLowSurrogate(u) || !isAllowedBmpUnit(u)) break;
  }
  if (i == n) return text;

  QString out;
  out.reserve(n);
  out.append(data, i);
  for (; i < n; ++i) {
    const char16_t u = data[i].unicode();
    if (QChar::isHighSurrogate(u)) {
      if (i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
        out.append(data[i]);
        out.append(data[i + 1]);
        ++i;
      }
      continue;
    }
    if (QChar::isLowSurrogate(u) || !isAllowedBmpUnit(u)) continue;
    out.append(data[i]);
  }
  return out;
}

std::string dropInvalidXmlChars(std::string text) {
  bool clean = isStrictUtf8(text);
  for (std::size_t i = 0; clean && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) {
      clean = c == '\t' || c == '\n' || c == '\r';
    } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF) {
      const auto last = static_cast<unsigned char>(text[i + 2]);
      clean = last != 0xBE && last != 0xBF;  // U+FFFE, U+FFFF
    }
  }
  if (clean) return text;
  return dropInvalidXmlChars(QString::fromStdString(text)).toStdString();
}

bool isStrictUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Eight ASCII bytes at a time: most of an XML part is ASCII.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    unsigned int cp;
    unsigned int minimum;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
      minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
      minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
      minimum = 0x10000;
    } else {
      return false;  // a continuation byte out of place, or 0xF8..0xFF
    }
    if (end - p <= extra) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = p[k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace tw
