#pragma once
// A stowage job: one row of the shared `jobs` table whose cargo type is
// "stowage". Read once from its row and never changed.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/stowage/models/stow_enums.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tw {

struct StowJob {
  long long id = 0;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  TimePoint date;  // stored as a calendar date, so local midnight of that day
  StowJobStatus status = StowJobStatus::active;

  // Throws RowTypeError or RowFormatError (core/database/row_reader.h) for a
  // row it cannot read, and std::invalid_argument for a status outside the codes.
  static StowJob fromRow(const DbRow& row);
};

}  // namespace tw

// Travels as the argument of the job card route.
Q_DECLARE_METATYPE(tw::StowJob)
