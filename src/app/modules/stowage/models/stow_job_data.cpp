#include "modules/stowage/models/stow_job_data.h"

#include "core/database/row_reader.h"

namespace tw {

StowJobData StowJobData::fromRow(const DbRow& row) {
  const RowReader r(row, "StowJobData");
  r.requiredInt("job_id");
  r.requiredText("server_id");
  StowJobData data;
  data.unitSystem = StowUnitSystem::fromDb(r.text("unit_system"));
  data.contractQtyMt = r.real("contract_qty_mt");
  data.tolerancePct = r.real("tolerance_pct");
  data.refNo = r.text("ref_no");
  data.loadport = r.text("loadport");
  data.dischargePort = r.text("discharge_port");
  data.cargoDescription = r.text("cargo_description");
  data.transitDraftFwdM = r.real("transit_draft_fwd_m");
  data.transitDraftAftM = r.real("transit_draft_aft_m");
  data.finalSeededAt = r.lenientDateTime("final_seeded_at");
  return data;
}

}  // namespace tw
