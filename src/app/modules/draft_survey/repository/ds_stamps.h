#pragma once
// Row stamps of the draft survey repositories: UTC ISO-8601 with milliseconds.

#include "core/utils/clock.h"
#include "core/utils/time_stamps.h"

#include <QString>

#include <memory>
#include <optional>

namespace tw {

inline QString dsStampNow(const std::shared_ptr<Clock>& clock) {
  const TimePoint now = (clock ? clock : Clock::current())->now();
  return QString::fromStdString(isoUtc(std::chrono::floor<std::chrono::milliseconds>(now)));
}

// The text trimmed, or none when nothing is left.
inline std::optional<QString> dsNormaliseOptional(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace tw
