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

namespace {

// Why a cut at `at` would split a character by the Unicode rules for these
// cases, or empty when it does not.
std::string graphemeSplitAt(const QString& text, qsizetype at) {
  if (at <= 0 || at >= text.size()) return {};
  const QList<uint> before = text.left(at).toUcs4();
  const QList<uint> after = text.mid(at).toUcs4();
  if (text.at(at - 1).isHighSurrogate()) return "half a surrogate pair";
  if (before.last() == 0x200D) return "a dangling zero-width joiner";
  const uint next = after.first();
  if (next == 0x200D) return "a joiner cut from what it joins";
  if (next == 0xFE0F || next == 0xFE0E) return "a variation selector without its base";
  if (next == 0x20E3) return "a keycap without its mark";
  if (QChar::category(next) == QChar::Mark_NonSpacing || QChar::category(next) == QChar::Mark_SpacingCombining) {
    return "a mark without its letter";
  }
  if (before.last() == U'\r' && next == U'\n') return "CR LF split";
  const auto isIndicator = [](uint c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
  qsizetype indicators = 0;
  for (qsizetype i = before.size() - 1; i >= 0 && isIndicator(before.at(i)); --i) ++indicators;
  if (indicators % 2 == 1) return "a lone flag letter";
  return {};
}

struct GraphemeCutCase {
  const char* what;
  QString text;
  QList<qsizetype> boundaries;  // between its extended grapheme clusters, in UTF-16 units
};

}  // namespace

// At every length, the cut is the last boundary between whole characters
// that fits, whatever script surrounds a flag, a joined emoji or a keycap.
TEST(OutsideText, CutsKeepWholeCharactersAtEveryLength) {
  const QString ship = QStringLiteral("\U0001F6A2");
  const QString britain = QStringLiteral("\U0001F1EC\U0001F1E7");
  const QString india = QStringLiteral("\U0001F1EE\U0001F1F3");
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // 8 units
  const QString rainbow = QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308");           // 6 units
  const QString bharat = QStringLiteral("\u092D\u093E\u0930\u0924");                    // bha-aa, ra, ta
  const QString keycapOne = QStringLiteral("1\uFE0F\u20E3");
  const QString keycapHash = QStringLiteral("#\uFE0F\u20E3");
  const GraphemeCutCase cases[] = {
      {"a flag after an emoji", ship + britain, {0, 2, 6}},
      {"two flags after an emoji",
       ship + britain + QStringLiteral("\U0001F1EB\U0001F1F7") + QStringLiteral("x"),
       {0, 2, 6, 10, 11}},
      {"a flag in a Devanagari text", bharat + india + bharat, {0, 2, 3, 4, 8, 10, 11, 12}},
      {"two flags after Devanagari", bharat + india + britain, {0, 2, 3, 4, 8, 12}},
      {"a family emoji next to Thai",
       QStringLiteral("\u0E19\u0E49\u0E33") + family + QStringLiteral("\u0E44\u0E17"),
       {0, 3, 11, 12, 13}},
      {"a rainbow flag in Devanagari",
       QStringLiteral("\u092D\u093E") + rainbow + QStringLiteral("\u0930"),
       {0, 2, 8, 9}},
      {"a keycap alone", keycapOne, {0, 3}},
      {"keycaps after Thai", QStringLiteral("\u0E17") + keycapOne + keycapHash, {0, 1, 4, 7}},
      {"keycaps after ASCII", QStringLiteral("No") + keycapOne, {0, 1, 2, 5}},
      {"plain ASCII", QStringLiteral("Star 1"), {0, 1, 2, 3, 4, 5, 6}},
      {"CR LF", QStringLiteral("ab\r\ncd"), {0, 1, 2, 4, 5, 6}},
  };
  for (const GraphemeCutCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.boundaries.last(), c.text.size());
    for (qsizetype limit = 0; limit <= c.text.size() + 1; ++limit) {
      qsizetype expected = 0;
      for (const qsizetype b : c.boundaries) {
        if (b <= limit) expected = b;
      }
      const qsizetype cut = textCutPoint(c.text, limit);
      EXPECT_EQ(cut, expected) << "at length " << limit;
      EXPECT_EQ(graphemeSplitAt(c.text, cut), "") << "at length " << limit;
      EXPECT_EQ(cutAtCharacterBoundary(c.text, limit), c.text.left(expected)) << "at length " << limit;
    }
  }
}

// A vessel name from a particulars reply cut to its field keeps its flag
// whole or leaves it out.
TEST(OutsideText, CleanedTextsKeepWholeFlags) {
  const QString bharat = QStringLiteral("\u092D\u093E\u0930\u0924");
  const QString name = bharat + QStringLiteral(" \U0001F1EE\U0001F1F3");
  const QString kept[] = {QString(), QString(), bharat.left(2), bharat.left(3), bharat,
                          bharat,    bharat,    bharat,         bharat,         name};
  for (qsizetype limit = 0; limit <= name.size(); ++limit) {
    EXPECT_EQ(cleanOutsideText(name, limit), kept[limit]) << limit;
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
