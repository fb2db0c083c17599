#pragma once
// Row stamps of the draft survey repositories: UTC ISO-8601 with milliseconds,
// and the source of new server_id values.

#include "core/jobs/uuid_generator.h"
#include "core/utils/clock.h"
#include "core/utils/time_stamps.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

inline QString dsStampNow(const std::shared_ptr<Clock>& clock) {
  const TimePoint now = (clock ? clock : Clock::current())->now();
  return QString::fromStdString(isoUtc(std::chrono::floor<std::chrono::milliseconds>(now)));
}

// Gives a new random version-4 UUID for a row's server_id.
using DsUuidSource = std::function<QString()>;

// A new server_id from the source, or from UuidGenerator when it is null.
inline QString dsNewUuid(const DsUuidSource& uuids) { return uuids ? uuids() : UuidGenerator::generate(); }

// The text trimmed, or none when nothing is left.
inline std::optional<QString> dsNormaliseOptional(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace tw
