#pragma once
// A draft survey job: one row of the shared `jobs` table whose cargo type is
// "draft_survey". Read once from its row and never changed; writers pass
// column maps to the job repository.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tw {

struct DsJob {
  long long id = 0;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  TimePoint date;  // stored as a calendar date, so local midnight of that day
  DsOperation operation = DsOperation::loading;
  std::optional<TimePoint> completedAt;
  std::optional<long long> ownerUserId;
  std::optional<TimePoint> cloudSyncedAt;
  std::optional<QString> cloudError;

  // Throws RowTypeError or RowFormatError (core/database/row_reader.h) for a row it
  // cannot read, and std::invalid_argument for a status outside the codes.
  static DsJob fromRow(const DbRow& row);
};

}  // namespace tw

// A job travels as a route argument (the job card, the edit form).
Q_DECLARE_METATYPE(tw::DsJob)
