#pragma once
// Text checks shared by everything that writes or reads XML parts.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// The text without the characters XML 1.0 does not allow: U+0000-U+0008,
// U+000B, U+000C, U+000E-U+001F, U+FFFE, U+FFFF and unpaired surrogates. Tab,
// line feed and carriage return stay. A vessel name or a photo caption
// holding such a character would otherwise make the whole document
// unreadable.
QString dropInvalidXmlChars(const QString& text);

// The same for UTF-8 text. Clean, well-formed text comes back as it is;
// anything else takes the QString path above (malformed bytes become U+FFFD).
std::string dropInvalidXmlChars(std::string text);

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no encoded surrogates and nothing
// above U+10FFFF.
bool isStrictUtf8(std::string_view bytes);

}  // namespace tw
