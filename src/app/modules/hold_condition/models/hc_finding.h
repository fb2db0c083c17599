#pragma once
// One item of damage recorded in an area: its type from the damage catalogue,
// the component, position and frames it lies on, how bad it is and what it
// calls for. Read from one row of `hc_findings`; writers go through
// HcFindingRepository with an HcFindingValues.

#include "core/database/db_value.h"
#include "modules/hold_condition/models/hc_enums.h"

#include <QString>

#include <optional>

namespace tw {

// What the surveyor records for a finding: the values of a create or an
// update. Notes are stored trimmed, blank as NULL.
struct HcFindingValues {
  std::optional<HcPosition> position;
  HcSubComponent subComponent = HcSubComponent::shellPlating;
  std::optional<long long> frameFrom;
  std::optional<long long> frameTo;
  QString damageTypeId;
  HcSeverity severity = HcSeverity::minor;
  HcExtent extent = HcExtent::local;
  HcActionRequired actionRequired = HcActionRequired::monitor;
  QString notes;
};

struct HcFinding {
  long long id = 0;
  std::optional<HcPosition> position;
  HcSubComponent subComponent = HcSubComponent::shellPlating;
  std::optional<long long> frameFrom;
  std::optional<long long> frameTo;
  QString damageTypeId;
  HcSeverity severity = HcSeverity::minor;
  HcExtent extent = HcExtent::local;
  HcActionRequired actionRequired = HcActionRequired::monitor;
  std::optional<QString> notes;

  // None without frames; "Fr <n>" for one frame (or two equal ones); else
  // "Fr <from>-<to>".
  std::optional<QString> frameRangeLabel() const;
  // The position's label (when set), the component's label and the frame
  // range (when there is one), joined by " - " ("Port - Shell Plating - Fr
  // 12-15").
  QString locationLabel() const;

  // Requires id and area_id (integers), sub_component, damage_type_id,
  // severity, extent, action_required, server_id, created_at and updated_at
  // (texts, the stamps ISO-8601); throws RowTypeError or RowFormatError
  // otherwise. Unknown codes read as the enumerations' defaults (position:
  // none).
  static HcFinding fromRow(const DbRow& row);
};

}  // namespace tw
