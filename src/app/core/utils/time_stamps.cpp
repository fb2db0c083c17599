#include "core/utils/time_stamps.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace tw {
namespace {

std::tm localTm(TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string isoUtc(TimePoint t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  const long long micros = hms.subseconds().count();
  char buf[48];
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

std::optional<TimePoint> parseIsoTime(std::string_view text) {
  static const std::regex pattern(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}:?\d{2})?$)");
  std::cmatch m;
  const std::string owned(text);
  if (!std::regex_match(owned.c_str(), m, pattern)) return std::nullopt;
  using namespace std::chrono;
  const int y = std::stoi(m[1]);
  const unsigned mo = unsigned(std::stoi(m[2]));
  const unsigned d = unsigned(std::stoi(m[3]));
  const year_month_day ymd{year{y}, month{mo}, day{d}};
  if (!ymd.ok()) return std::nullopt;
  const int hh = m[4].matched ? std::stoi(m[4]) : 0;
  const int mi = m[5].matched ? std::stoi(m[5]) : 0;
  const int ss = m[6].matched ? std::stoi(m[6]) : 0;
  if (hh > 23 || mi > 59 || ss > 59) return std::nullopt;
  long long micros = 0;
  if (m[7].matched) {
    std::string frac = m[7].str();
    frac.resize(6, '0');
    micros = std::stoll(frac.substr(0, 6));
  }
  if (m[8].matched) {
    const std::string zone = m[8].str();
    auto base = sys_days{ymd} + hours{hh} + minutes{mi} + seconds{ss} + microseconds{micros};
    if (zone != "Z" && zone != "z") {
      const int sign = zone[0] == '-' ? -1 : 1;
      std::string digits;
      for (char c : zone.substr(1))
        if (c != ':') digits += c;
      const int oh = std::stoi(digits.substr(0, 2));
      const int om = std::stoi(digits.substr(2, 2));
      base -= sign * (hours{oh} + minutes{om});
    }
    return time_point_cast<microseconds>(base);
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = int(mo) - 1;
  tm.tm_mday = int(d);
  tm.tm_hour = hh;
  tm.tm_min = mi;
  tm.tm_sec = ss;
  tm.tm_isdst = -1;
  const std::time_t secs = mktime(&tm);
  if (secs == std::time_t(-1)) return std::nullopt;
  return time_point_cast<microseconds>(system_clock::from_time_t(secs)) + microseconds{micros};
}

}  // namespace tw
