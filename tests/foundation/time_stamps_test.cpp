#include "core/utils/time_stamps.h"
#include "core/utils/uuid.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tw;
using namespace std::chrono;

namespace {
TimePoint utc(int y, unsigned m, unsigned d, int hh, int mi, int ss, long long micros) {
  return time_point_cast<microseconds>(sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mi} + seconds{ss}) +
         microseconds{micros};
}
}  // namespace

TEST(TimeStamps, IsoUtcWithMillisecondsAndOptionalMicroseconds) {
  EXPECT_EQ(isoUtc(utc(2024, 5, 1, 16, 5, 0, 0)), "2024-05-01T16:05:00.000Z");
  EXPECT_EQ(isoUtc(utc(2024, 5, 1, 16, 5, 0, 123000)), "2024-05-01T16:05:00.123Z");
  EXPECT_EQ(isoUtc(utc(2024, 5, 1, 16, 5, 0, 123456)), "2024-05-01T16:05:00.123456Z");
  EXPECT_EQ(isoUtc(utc(1999, 12, 31, 23, 59, 59, 1)), "1999-12-31T23:59:59.000001Z");
}

TEST(TimeStamps, LocalForms) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(localCompactStamp(utc(2024, 5, 1, 18, 5, 0, 999)), "20240501T180500");
  EXPECT_EQ(localCalendarDate(utc(2024, 5, 1, 23, 59, 59, 0)), "2024-05-01");
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  EXPECT_EQ(localCalendarDate(utc(2024, 5, 1, 23, 59, 59, 0)), "2024-05-02");
  unsetenv("TZ");
  tzset();
}

TEST(TimeStamps, ParsesIsoTexts) {
  EXPECT_EQ(parseIsoTime("2024-05-01T16:05:00.123Z"), utc(2024, 5, 1, 16, 5, 0, 123000));
  EXPECT_EQ(parseIsoTime("2024-05-01T16:05:00.123456Z"), utc(2024, 5, 1, 16, 5, 0, 123456));
  EXPECT_EQ(parseIsoTime("2024-05-01T18:05:00+02:00"), utc(2024, 5, 1, 16, 5, 0, 0));
  EXPECT_EQ(parseIsoTime("2024-02-30"), std::nullopt);
  EXPECT_EQ(parseIsoTime("yesterday"), std::nullopt);
  EXPECT_EQ(parseIsoTime("2024-05-01T25:00:00Z"), std::nullopt);
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(parseIsoTime("2024-05-01"), utc(2024, 5, 1, 0, 0, 0, 0));
  unsetenv("TZ");
  tzset();
}

TEST(TimeStamps, ParsesExactlyTheIsoFormsInSixtyFourBits) {
  // A fixed offset without history: nine hours ahead of UTC in every year.
  setenv("TZ", "JST-9", 1);
  tzset();
  const std::string blanks(26'000, ' ');
  struct Case {
    std::string text;
    std::optional<TimePoint> time;
  };
  const std::vector<Case> cases = {
      {"2024-05-01T16:05:00Z", utc(2024, 5, 1, 16, 5, 0, 0)},
      {"2024-05-01 16:05Z", utc(2024, 5, 1, 16, 5, 0, 0)},
      {"2024-05-01T16:05:00,5z", utc(2024, 5, 1, 16, 5, 0, 500000)},
      {"2024-05-01T16:05:00.123456789Z", utc(2024, 5, 1, 16, 5, 0, 123456)},
      {"2024-05-01T16:05:00.1234567890Z", std::nullopt},
      {"2024-05-01T16:05:00.Z", std::nullopt},
      {"2024-05-01T18:35:00+0230", utc(2024, 5, 1, 16, 5, 0, 0)},
      {"2024-05-01T11:05:00-05:00", utc(2024, 5, 1, 16, 5, 0, 0)},
      {"2024-05-01T16:05:00 Z", utc(2024, 5, 1, 16, 5, 0, 0)},
      {"2024-05-01T16:05:00+24:00", std::nullopt},
      {"2024-05-01T16:05:00+05", std::nullopt},
      {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0, 0)},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2100-02-29T00:00:00Z", std::nullopt},
      {"2000-02-29T00:00:00Z", utc(2000, 2, 29, 0, 0, 0, 0)},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-05-01T23:60:00Z", std::nullopt},
      {"2024-05-01T23:59:60Z", std::nullopt},
      // Far dates compute in 64 bits instead of overflowing.
      {"0001-01-01T00:00:00Z", utc(1, 1, 1, 0, 0, 0, 0)},
      {"9999-12-31T23:59:59.999999Z", utc(9999, 12, 31, 23, 59, 59, 999999)},
      {"1600-03-01T00:00:00Z", utc(1600, 3, 1, 0, 0, 0, 0)},
      {"0000-01-01T00:00:00Z", std::nullopt},
      // Local dates.
      {"2024-05-01", utc(2024, 4, 30, 15, 0, 0, 0)},
      {"9000-01-01", utc(8999, 12, 31, 15, 0, 0, 0)},
      {"1000-06-01", utc(1000, 5, 31, 15, 0, 0, 0)},
      {"2024-05-01T" + blanks + "Z", std::nullopt},
      {"2024-05-01" + blanks, std::nullopt},
      {std::string("2024-05-01\0T16:05:00Z", 21), std::nullopt},
      {std::string("2024-05-01T16:05:00Z\0", 21), std::nullopt},
      {"2024-05-01T16:05:00Zjunk", std::nullopt},
      {"2024-5-01", std::nullopt},
      {"+2024-05-01", std::nullopt},
      {"2024-05-01T16", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    EXPECT_EQ(parseIsoTime(c.text), c.time);
  }
  unsetenv("TZ");
  tzset();
}

TEST(Uuid, VersionFourLowerCaseFromInjectedSource) {
  test::SequenceRandomSource source;
  const std::string id = uuidV4(source);
  EXPECT_EQ(id, "00010203-0405-4607-8809-0a0b0c0d0e0f");
  EXPECT_TRUE(looksLikeUuid(id));
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string u = uuidV4();
    EXPECT_TRUE(looksLikeUuid(u));
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_FALSE(looksLikeUuid("not-a-uuid"));
}
