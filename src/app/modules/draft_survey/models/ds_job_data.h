#pragma once
// A draft survey job's calculation and certificate data: its `ds_job_data`
// row. Read once and never changed; writers pass column maps to the
// repository. Metres, metric tonnes, t/m3.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/engine/ds_survey_calc_types.h"
#include "modules/draft_survey/models/ds_enums.h"

#include <QString>

#include <optional>

namespace tw {

struct DsJobData {
  std::optional<QString> account;
  std::optional<QString> ourRef;
  std::optional<QString> cargoDescription;
  // Time log of the operation.
  std::optional<TimePoint> commencedAt;
  std::optional<TimePoint> completedAt;
  std::optional<TimePoint> eospAt;
  std::optional<TimePoint> pilotOnBoardAt;
  std::optional<TimePoint> allFastAt;
  // The ship's tank tables.
  std::optional<DsTankCorrectionMode> tankCorrectionMode;
  std::optional<double> tankTableDivision;  // sounding step
  std::optional<DsTankCorrectionUnit> tankCorrectionUnit;
  std::optional<double> tankTrimInterval;  // trim step between trim columns
  // Ship data.
  std::optional<double> lbp;
  std::optional<double> breadth;
  std::optional<double> tableDensity;
  std::optional<double> lightship;
  std::optional<double> declaredConstant;
  std::optional<double> blQuantity;
  // Default mark distances from their perpendiculars (lm: from midships);
  // negative when the marks lie aft of it. A survey may override each.
  std::optional<double> lf;
  std::optional<double> la;
  std::optional<double> lm;
  std::optional<double> keelPlateM;
  // Names for the certificate.
  std::optional<QString> master;
  std::optional<QString> chiefEngineer;
  std::optional<QString> chiefOfficer;
  std::optional<DsBerthing> berthing;

  // The ship data a survey calculation takes from the job.
  DsJobCalcParams toCalcParams() const;

  // Throws RowTypeError or RowFormatError (core/database/row_reader.h) for a row it
  // cannot read.
  static DsJobData fromRow(const DbRow& row);
};

}  // namespace tw
