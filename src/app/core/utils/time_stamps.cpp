/*
 * Turns time points into texts and reads ISO-8601 texts back. The UTC stamp comes from calendar
 * arithmetic alone, while the two local texts depend on the system's time zone. Parsing walks the
 * text once with a cursor, checks the range of each part, and converts only when the whole text
 * has been used. A text with an offset is converted by day arithmetic, one without goes through
 * mktime.
 */
#include "core/utils/time_stamps.h"

#include <QDateTime>

#include <cstdio>
#include <ctime>

namespace tw {
namespace {

// localtime_r fills the caller's own tm, so calls from several threads do not share a buffer as
// they would with localtime.
std::tm localTm(TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string isoUtc(TimePoint t) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative before 1970: one second before the
  // epoch falls on 1969-12-31 at 23:59:59.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  const long long micros = hms.subseconds().count();
  char buf[48];
  // 123000 microseconds print as ".123", 123456 as ".123456" and 0 as ".000", so the fraction is
  // always there.
  if (micros % 1000 == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), (long long)hms.hours().count(),
                  (long long)hms.minutes().count(), (long long)hms.seconds().count(), micros / 1000);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), (long long)hms.hours().count(),
                  (long long)hms.minutes().count(), (long long)hms.seconds().count(), micros);
  }
  return buf;
}

std::string isoUtcNow() { return isoUtc(Clock::current()->now()); }

// The text carries no offset, so when clocks go back the repeated hour gives the same stamps
// again.
std::string localCompactStamp(TimePoint t) {
  const std::tm tm = localTm(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  return buf;
}

std::string localCalendarDate(TimePoint t) {
  const std::tm tm = localTm(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

namespace {

// Reads the ISO-8601 forms of parseIsoTime one character at a time.
class StampCursor {
 public:
  explicit StampCursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  // A mismatch leaves the position alone, which lets the parser try optional parts one after
  // another.
  bool take(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool takeAny(std::string_view set, char* which = nullptr) {
    if (atEnd() || set.find(text_[pos_]) == std::string_view::npos) return false;
    if (which) *which = text_[pos_];
    ++pos_;
    return true;
  }
  // Exactly count digits as a number.
  std::optional<int> digits(int count) {
    // A failed read keeps the digits it has already passed, so the caller must give up rather than
    // try another form.
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (atEnd() || text_[pos_] < '0' || text_[pos_] > '9') return std::nullopt;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }
  bool peekDigit() const { return !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  void skipBlanks() {
    while (!atEnd() && std::string_view(" \t\n\r\f\v").find(text_[pos_]) != std::string_view::npos) ++pos_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool isLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(long long y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, as it indexes the table.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), in 64 bits.
long long daysFromCivil(long long y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  // An era is 400 years, or 146097 days; the shift by 399 makes the division round down for
  // negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Day of the year from 1 March as 0: for 1 May, (153 * 2 + 2) / 5 gives 61, the days of March
  // and April.
  const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day 0 from 0000-03-01 to 1970-01-01: that date has era 4 and doe 135080, and
  // 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

constexpr std::size_t kMaxStampLength = 40;
constexpr long long kMicrosPerSecond = 1'000'000;

}  // namespace

std::optional<TimePoint> parseIsoTime(std::string_view text) {
  if (text.size() > kMaxStampLength || text.find('\0') != std::string_view::npos) return std::nullopt;
  StampCursor in(text);
  const std::optional<int> y = in.digits(4);
  if (!y || !in.take('-')) return std::nullopt;
  const std::optional<int> mo = in.digits(2);
  if (!mo || !in.take('-')) return std::nullopt;
  const std::optional<int> d = in.digits(2);
  // The month is tested before daysInMonth is called, so the order of these conditions matters.
  if (!d || *y < 1 || *mo < 1 || *mo > 12 || *d < 1 || *d > daysInMonth(*y, *mo)) return std::nullopt;

  int hh = 0, mi = 0, ss = 0;
  long long micros = 0;
  // A date alone means midnight. A blank here is taken as the separator, so a time must follow it.
  if (in.takeAny("T ")) {
    const std::optional<int> h = in.digits(2);
    if (!h || !in.take(':')) return std::nullopt;
    const std::optional<int> m = in.digits(2);
    if (!m) return std::nullopt;
    hh = *h;
    mi = *m;
    if (in.take(':')) {
      const std::optional<int> s = in.digits(2);
      if (!s) return std::nullopt;
      ss = *s;
      if (in.takeAny(".,")) {
        if (!in.peekDigit()) return std::nullopt;
        int count = 0;
        while (in.peekDigit()) {
          if (++count > 9) return std::nullopt;
          const int digit = *in.digits(1);
          // Digits seven to nine are accepted but cut off, not rounded: ".1234567" gives 123456
          // microseconds.
          if (count <= 6) micros = micros * 10 + digit;
        }
        // Short fractions are scaled up: ".5" becomes 500000.
        for (int i = count; i < 6; ++i) micros *= 10;
      }
    }
    if (hh > 23 || mi > 59 || ss > 59) return std::nullopt;
  }

  in.skipBlanks();
  std::optional<long long> offsetSeconds;
  char sign = 0;
  if (in.takeAny("Zz")) {
    offsetSeconds = 0;
  } else if (in.takeAny("+-", &sign)) {
    const std::optional<int> oh = in.digits(2);
    // The colon is optional, so "+0200" reads like "+02:00".
    in.take(':');
    const std::optional<int> om = in.digits(2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    offsetSeconds = (sign == '-' ? -1 : 1) * (*oh * 3600LL + *om * 60LL);
  }
  if (!in.atEnd()) return std::nullopt;

  long long seconds = 0;
  if (offsetSeconds) {
    // Local time is UTC plus the offset, hence the subtraction: 18:05 at +02:00 is 16:05 UTC.
    seconds = daysFromCivil(*y, *mo, *d) * 86400 + hh * 3600LL + mi * 60LL + ss - *offsetSeconds;
  } else {
    // Without an offset the text is local time.
    std::tm tm{};
    tm.tm_year = *y - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *d;
    tm.tm_hour = hh;
    tm.tm_min = mi;
    tm.tm_sec = ss;
    // A negative value leaves it to mktime to decide whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    const std::time_t secs = mktime(&tm);
    if (secs == std::time_t(-1)) return std::nullopt;
    seconds = static_cast<long long>(secs);
  }
  return TimePoint{std::chrono::microseconds{seconds * kMicrosPerSecond + micros}};
}

QDateTime localDateTime(TimePoint t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

}  // namespace tw
