#pragma once
// Text from outside the program made fit for a one-line field: what an
// extraction server replies, before it is stored, and the job names and
// dates of a bundle file as the import's questions and summary show them (an
// imported job keeps its texts as the file has them, so a job moved between
// computers stays the same job). Control characters are dropped (a line
// break or tab becomes a blank), and so are the bidirectional embedding,
// override and isolate characters and the direction marks, which could show
// a name reversed or disguised. The result is trimmed and cut to the field's
// length, never inside a character.

#include <QString>

namespace tw {

// Longest texts a field keeps, in UTF-16 units; far above any real value, so
// only garbage is ever cut.
namespace text_limits {
inline constexpr qsizetype kJobName = 200;
inline constexpr qsizetype kVesselName = 120;
inline constexpr qsizetype kPort = 120;
inline constexpr qsizetype kImoNumber = 32;
inline constexpr qsizetype kCallSign = 32;
inline constexpr qsizetype kFlag = 80;
inline constexpr qsizetype kClassification = 120;
inline constexpr qsizetype kOwner = 200;
inline constexpr qsizetype kDeliveryDate = 64;
}  // namespace text_limits

// The longest start of text of at most maxLength UTF-16 units that ends on a
// character boundary: a letter stays with its accents, a flag, joined emoji
// or keycap whole.
QString cutAtCharacterBoundary(const QString& text, qsizetype maxLength);

// True for a character that cleanOutsideText removes or replaces.
bool isUnsafeTextCharacter(char32_t c);

QString cleanOutsideText(const QString& text, qsizetype maxLength);

// The length of the longest prefix of text of at most maxLength UTF-16 units
// that ends on a character boundary: between two extended grapheme clusters
// as Unicode defines them (a letter with its accents, a flag, an emoji
// sequence joined by zero-width joiners, a keycap, CR LF), whatever script
// surrounds them. The place to cut any text that must fit.
qsizetype textCutPoint(const QString& text, qsizetype maxLength);

}  // namespace tw
