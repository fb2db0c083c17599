// The pace that tells a barcode scanner's typing from a person's: key times
// as the window system reports them, measured from a scanner (a few
// milliseconds a key, now and then one late on a busy machine) and from
// typing (45 ms a key at the quickest a test types by hand, a fast typist's
// rollover putting two keys a few milliseconds apart, an elbow on the
// keyboard).

#include "shared/input/scan_pace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// One key: its character (none for the ending Return) and the time since the
// key before it.
struct Timed {
  char c;
  qint64 after;
};

struct PaceCase {
  const char* name;
  std::vector<Timed> keys;  // ends with the Return ({"", gap})
  bool scan;
  const char* code;  // the scan's code when scan
};

// Keys of text typed gap apart, starting gap after the key before.
std::vector<Timed> typed(const char* text, qint64 gap, qint64 first = -1) {
  std::vector<Timed> keys;
  for (const char* c = text; *c; ++c) keys.push_back({*c, c == text && first >= 0 ? first : gap});
  return keys;
}

std::vector<Timed> operator+(std::vector<Timed> a, const std::vector<Timed>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Timed> enter(qint64 gap) { return {{0, gap}}; }

class ScanPaceTableTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ScanPaceTableTest, TellsAScanFromTyping) {
  const PaceCase& c = GetParam();
  ScanPace pace;
  quint32 now = 4'294'967'000u;  // the window system's clock wraps around on the way
  bool scanned = false;
  for (const Timed& key : c.keys) {
    now += static_cast<quint32>(key.after);
    if (key.c) {
      pace.character(now, QString(QLatin1Char(key.c)));
    } else {
      scanned = pace.endsScan(now);
    }
  }
  EXPECT_EQ(scanned, c.scan);
  if (c.scan) EXPECT_EQ(pace.scanCode(now), QString::fromLatin1(c.code));
}

// A scanner's keys come 8 ms apart; a hand types at 45 ms a key or slower.
INSTANTIATE_TEST_SUITE_P(
    Timings, ScanPaceTableTest,
    ::testing::Values(
        PaceCase{"scanner", typed("JSW852060C35", 8, 2000) + enter(8), true, "JSW852060C35"},
        PaceCase{"scannerAtOnce", typed("K005", 0, 2000) + enter(0), true, "K005"},
        PaceCase{"slowScanner", typed("24-6968-D84", 25, 2000) + enter(25), true, "24-6968-D84"},
        PaceCase{"scannerLateOnceOnABusyMachine", typed("O0", 8, 2000) + typed("01", 8, 70) + enter(8), true, "O001"},
        PaceCase{"scannerLateAfterItsFirstKey", typed("O", 8, 2000) + typed("001", 8, 60) + enter(8), true, "O001"},
        PaceCase{"barcodeWithSpaces", typed("AB 12 34", 6, 2000) + enter(6), true, "AB 12 34"},
        PaceCase{"handAt45ms", typed("GALV Z275", 45, 2000) + enter(45), false, ""},
        PaceCase{"handThenScanAfterTheHandsGap", typed("GALV Z275", 45, 2000) + typed("24-6968-D84", 8, 45) + enter(8),
                 true, "24-6968-D84"},
        PaceCase{"handThenScanTheInstantItsLastKeyIsDown",
                 typed("GALV Z275", 45, 2000) + typed("24-6968-D84", 8, 1) + enter(8), true, "24-6968-D84"},
        PaceCase{"handsLastKeyHeldUpThenScanAtOnce",
                 typed("GALV Z27", 45, 2000) + typed("3", 0, 170) + typed("24-6968-D83", 9, 0) + enter(9), true,
                 "24-6968-D83"},
        PaceCase{"noteThenScan", typed("edge damage", 120, 2000) + typed("E005", 8, 300) + enter(8), true, "E005"},
        // A fast typist: rollover puts pairs a few ms apart, with the hand's
        // gaps between them.
        PaceCase{"fastTypistsRollover",
                 std::vector<Timed>{
                     {'t', 2000}, {'h', 12}, {'e', 70}, {' ', 95}, {'c', 8}, {'o', 60}, {'i', 20}, {'l', 75}} +
                     enter(20),
                 false, ""},
        PaceCase{"fastTypistsShortWord", std::vector<Timed>{{'d', 2000}, {'o', 25}, {'n', 55}, {'e', 28}} + enter(40),
                 false, ""},
        PaceCase{"elbowOnTheKeyboard", std::vector<Timed>{{'k', 2000}, {'l', 3}} + enter(4), false, ""},
        PaceCase{"strayKeyThenEnter", typed("j", 0, 2000) + enter(150), false, ""},
        PaceCase{"twoLateKeysInARowIsTyping", typed("AB", 8, 2000) + typed("C", 0, 60) + typed("D", 0, 60) + enter(8),
                 false, ""},
        PaceCase{"returnLongAfterTheCode", typed("K005", 8, 2000) + enter(400), false, ""}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// A slow first gap belongs to the scan only after a pause: in the middle of
// typing, the key before it is the hand's.
TEST(ScanPaceTest, TheLastKeyTypedByHandStaysTheHands) {
  ScanPace pace;
  quint32 now = 1000;
  for (const QChar c : QStringLiteral("Z27")) pace.character(now += 45, c);
  // The hand's last key, then the scanner 50 ms after it.
  pace.character(now += 45, QStringLiteral("5"));
  for (const QChar c : QStringLiteral("S002")) pace.character(now += (c == u'S' ? 50 : 8), c);
  EXPECT_TRUE(pace.endsScan(now += 8));
  EXPECT_EQ(pace.scanCode(now), QStringLiteral("S002"));
}

// After a key that is no character (Escape answering a question, say), the
// next scan follows no hand's key: on a busy machine its first two keys may
// reach the window system together, and its first key is still the scan's.
TEST(ScanPaceTest, AScanAfterAKeyThatIsNoCharacterKeepsItsFirstKey) {
  ScanPace pace;
  quint32 now = 1000;
  for (const QChar c : QStringLiteral("W001")) pace.character(now += 45, c);
  pace.reset();
  pace.character(now += 60, QStringLiteral("J"));
  pace.character(now += 1, QStringLiteral("S"));
  for (const QChar c : QStringLiteral("W852060C35")) pace.character(now += 9, c);
  EXPECT_TRUE(pace.endsScan(now += 9));
  EXPECT_EQ(pace.scanCode(now), QStringLiteral("JSW852060C35"));
}

}  // namespace
}  // namespace tw
