#pragma once
// A stowage job's settings: its one row of `stow_job_data`. Quantities are in
// the stored units (tonnes, metres) whatever the unit system.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/stowage/models/stow_enums.h"

#include <QString>

#include <optional>

namespace tw {

struct StowJobData {
  StowUnitSystem unitSystem = StowUnitSystem::cuft;
  std::optional<double> contractQtyMt;
  std::optional<double> tolerancePct;
  std::optional<QString> refNo;
  std::optional<QString> loadport;
  std::optional<QString> dischargePort;
  std::optional<QString> cargoDescription;
  std::optional<double> transitDraftFwdM;
  std::optional<double> transitDraftAftM;
  std::optional<TimePoint> finalSeededAt;  // none when empty or not a time

  // Throws RowTypeError for a value of the wrong kind.
  static StowJobData fromRow(const DbRow& row);
};

}  // namespace tw
