#include "modules/draft_survey/models/ds_deductible_tank.h"

#include "core/database/row_reader.h"

namespace tw {

DsDeductibleTank DsDeductibleTank::fromRow(const DbRow& row) {
  const RowReader r(row, "DsDeductibleTank");
  DsDeductibleTank t;
  t.id = r.requiredInt("id");
  // Columns the record does not carry are still checked for their kinds.
  r.requiredText("server_id");
  r.requiredInt("survey_id");
  r.requiredText("category");
  t.tankName = r.requiredText("tank_name");
  t.soundingM = r.real("sounding_m");
  t.soundingCorrectionM = r.real("sounding_correction_m");
  t.volumeM3 = r.real("volume_m3");
  t.density = r.real("density");
  r.real("volume_correction_m3");
  t.tableDivision = r.real("table_division");
  r.real("table_trim_1");
  r.real("table_trim_2");
  t.volFloorT1 = r.real("vol_floor_t1");
  t.volFloorT2 = r.real("vol_floor_t2");
  t.volCeilT1 = r.real("vol_ceil_t1");
  t.volCeilT2 = r.real("vol_ceil_t2");
  t.corrFloorT1 = r.real("corr_floor_t1");
  t.corrFloorT2 = r.real("corr_floor_t2");
  t.corrCeilT1 = r.real("corr_ceil_t1");
  t.corrCeilT2 = r.real("corr_ceil_t2");
  const std::optional<double> weight = r.real("weight_mt");
  if (!weight) throw RowTypeError("DsDeductibleTank: column \"weight_mt\" must be a number, found null");
  t.weightMt = *weight;
  return t;
}

}  // namespace tw
