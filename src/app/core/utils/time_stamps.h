#pragma once
// Time stamp texts: stored stamps are UTC ISO-8601, photo names use local time,
// calendar dates are year-month-day.

#include "core/utils/clock.h"

#include <optional>
#include <string>
#include <string_view>

class QDateTime;

namespace tw {

// "2024-05-01T16:05:00.123Z"; "2024-05-01T16:05:00.123456Z" when the
// microseconds are not zero.
std::string isoUtc(TimePoint t);
std::string isoUtcNow();  // isoUtc(Clock::current()->now())

// Local time "yyyyMMddTHHmmss" ("20240501T180500").
std::string localCompactStamp(TimePoint t);

// Calendar dates "yyyy-MM-dd", of the local date of t.
std::string localCalendarDate(TimePoint t);

// Reads "yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.f...]]" with an optional "Z" or
// "+HH:MM"/"-HH:MM" offset (a blank may stand for the "T"). Without an offset
// the text is local time. Years 1 to 9999; none for anything else, for text
// longer than 40 characters and for text holding a NUL.
std::optional<TimePoint> parseIsoTime(std::string_view text);

// t as local date and time (to the millisecond), for dates shown and picked.
QDateTime localDateTime(TimePoint t);

}  // namespace tw
