#include "modules/draft_survey/models/ds_job_data.h"

#include "core/database/row_reader.h"

#include <string>

namespace tw {
namespace {

std::optional<std::string> code(const std::optional<QString>& text) {
  return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

}  // namespace

DsJobCalcParams DsJobData::toCalcParams() const {
  return DsJobCalcParams{lbp, breadth, lf, la, lm, keelPlateM, tableDensity};
}

DsJobData DsJobData::fromRow(const DbRow& row) {
  const RowReader r(row, "DsJobData");
  r.requiredInt("job_id");
  r.requiredText("server_id");
  DsJobData d;
  d.account = r.text("account");
  d.ourRef = r.text("our_ref");
  d.cargoDescription = r.text("cargo_description");
  d.commencedAt = r.dateTime("commenced_at");
  d.completedAt = r.dateTime("completed_at");
  d.eospAt = r.dateTime("eosp_at");
  d.pilotOnBoardAt = r.dateTime("pilot_on_board_at");
  d.allFastAt = r.dateTime("all_fast_at");
  d.tankCorrectionMode = DsTankCorrectionMode::fromDb(code(r.text("tank_correction_mode")));
  d.tankTableDivision = r.real("tank_table_division");
  d.tankCorrectionUnit = DsTankCorrectionUnit::fromDb(code(r.text("tank_correction_unit")));
  d.tankTrimInterval = r.real("tank_trim_interval");
  d.lbp = r.real("lbp");
  d.breadth = r.real("breadth");
  d.tableDensity = r.real("table_density");
  d.lightship = r.real("lightship");
  d.declaredConstant = r.real("declared_constant");
  d.blQuantity = r.real("bl_quantity");
  d.lf = r.real("lf");
  d.la = r.real("la");
  d.lm = r.real("lm");
  d.keelPlateM = r.real("keel_plate_m");
  d.master = r.text("master");
  d.chiefEngineer = r.text("chief_engineer");
  d.chiefOfficer = r.text("chief_officer");
  d.berthing = DsBerthing::fromDb(code(r.text("berthing")));
  return d;
}

}  // namespace tw
