// Text from outside the program made fit for a one-line field: control and
// direction characters out, line breaks as blanks, trimmed, cut to the
// field's length on a character boundary.

#include "core/utils/outside_text.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

struct OutsideTextCase {
  const char* what;
  QString in;
  qsizetype maxLength;
  QString out;
};

QString repeated(const QString& piece, int times) { return piece.repeated(times); }

}  // namespace

TEST(OutsideText, CleansCutsAndTrims) {
  const QString rlo = QString(QChar(0x202E));
  const QString pdf = QString(QChar(0x202C));
  const QString ship = QString::fromUtf8("\xF0\x9F\x9A\xA2");  // U+1F6A2, a surrogate pair
  const QString eAcute = QStringLiteral("e") + QChar(0x0301);  // e with a combining accent
  const OutsideTextCase cases[] = {
      {"plain text stays", QStringLiteral("Nordic Star"), 50, QStringLiteral("Nordic Star")},
      {"bell and start-of-heading go", QStringLiteral("Nor\u0001dic\u0007 Star"), 50, QStringLiteral("Nordic Star")},
      {"DEL and C1 controls go", QStringLiteral("A\u007FB\u0085C\u009BD"), 50, QStringLiteral("AB CD")},
      {"an override reversing a name goes", rlo + QStringLiteral("RATS CIDRON") + pdf, 50,
       QStringLiteral("RATS CIDRON")},
      {"embeddings, isolates and marks go",
       QStringLiteral("\u202AA\u202BB\u202DC\u2066D\u2067E\u2068F\u2069G\u200EH\u200FI\u061CJ"), 50,
       QStringLiteral("ABCDEFGHIJ")},
      {"line breaks and tabs become blanks", QStringLiteral("ACME\r\nSTEEL\tWORKS\u2028LTD"), 50,
       QStringLiteral("ACME STEEL WORKS LTD")},
      {"trimmed after cleaning", QStringLiteral(" \u0007\n Owner \u202E"), 50, QStringLiteral("Owner")},
      {"nothing but controls is empty", QStringLiteral("\u0001\u0002\u202E"), 50, QString()},
      {"right-to-left letters stay", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), 50,
       QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
      {"a lone surrogate goes", QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), 50, QStringLiteral("AB")},
      {"a 20,000-character value is cut", repeated(QStringLiteral("x"), 20000), 120,
       repeated(QStringLiteral("x"), 120)},
      {"the cut keeps a surrogate pair whole", repeated(QStringLiteral("a"), 9) + ship + QStringLiteral("b"), 10,
       repeated(QStringLiteral("a"), 9)},
      {"the cut keeps a letter with its accent", repeated(QStringLiteral("a"), 9) + eAcute, 10,
       repeated(QStringLiteral("a"), 9)},
      {"a blank before the cut is trimmed", QStringLiteral("abcd efgh"), 5, QStringLiteral("abcd")},
      // Qt's boundary finder puts a boundary inside the pair after Indic
      // script; the pair stays whole all the same, never a lone "?".
      {"the cut keeps a surrogate pair after Devanagari whole", QStringLiteral("\u0915") + ship + QStringLiteral("b"),
       2, QStringLiteral("\u0915")},
      {"the cut keeps a surrogate pair after Tamil whole",
       QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD") + ship + QStringLiteral(" x"), 6,
       QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD")},
      {"a pair that fits after Devanagari stays", QStringLiteral("\u0915") + ship + QStringLiteral("b"), 3,
       QStringLiteral("\u0915") + ship},
  };
  for (const OutsideTextCase& c : cases) {
    EXPECT_EQ(cleanOutsideText(c.in, c.maxLength), c.out) << c.what;
  }
}

// The cut point alone, for any text that must fit: never inside a pair,
// whatever comes before it.
TEST(OutsideText, CutPointNeverSplitsASurrogatePair) {
  const QString ship = QString::fromUtf8("\xF0\x9F\x9A\xA2");
  for (const QString& before : {QStringLiteral("a"), QStringLiteral("\u0915"), QStringLiteral("\u0915\u094D"),
                                QStringLiteral("\u0939\u093F\u0902\u0926\u0940"), QStringLiteral("\u05E9")}) {
    const QString text = before + ship + before;
    for (qsizetype limit = 0; limit <= text.size(); ++limit) {
      const qsizetype cut = textCutPoint(text, limit);
      EXPECT_LE(cut, limit);
      if (cut > 0 && cut < text.size()) {
        EXPECT_FALSE(text.at(cut - 1).isHighSurrogate()) << limit;
      }
    }
  }
}

TEST(OutsideText, UnsafeCharacters) {
  for (const char32_t c : {U'\u0000', U'\u0007', U'\u001F', U'\u007F', U'\u0080', U'\u009F', U'\u200E', U'\u200F',
                           U'\u061C', U'\u202A', U'\u202E', U'\u2066', U'\u2069', U'\u2028', U'\u2029'}) {
    EXPECT_TRUE(isUnsafeTextCharacter(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U' ', U'A', U'\u00A0', U'\u00E9', U'\u05D0', U'\u200D', U'\u2010', U'\u2070', U'\u2026'}) {
    EXPECT_FALSE(isUnsafeTextCharacter(c)) << static_cast<unsigned>(c);
  }
}
