#pragma once
// One sounded tank of a survey (a `ds_deductible_tanks` row as read). Metres,
// cubic metres, t/m3 and metric tonnes.

#include "core/database/db_value.h"

#include <QString>

#include <optional>

namespace tw {

struct DsDeductibleTank {
  long long id = 0;
  QString tankName;
  std::optional<double> soundingM;
  std::optional<double> soundingCorrectionM;
  std::optional<double> volumeM3;
  std::optional<double> density;
  // Sounding interval of the tank's table and the table values at the rows
  // below (floor) and above (ceil) the sounding, for the two trims.
  std::optional<double> tableDivision;
  std::optional<double> volFloorT1;
  std::optional<double> volFloorT2;
  std::optional<double> volCeilT1;
  std::optional<double> volCeilT2;
  std::optional<double> corrFloorT1;
  std::optional<double> corrFloorT2;
  std::optional<double> corrCeilT1;
  std::optional<double> corrCeilT2;
  double weightMt = 0;

  // A tank that so far has only a name: no sounding, volume or density and a
  // weight of 0. Empty tanks never count towards a category total.
  bool isEmpty() const { return !soundingM && !volumeM3 && !density && weightMt == 0; }

  // Requires id, server_id, survey_id, category, tank_name and weight_mt with
  // their kinds, and volume_correction_m3, table_trim_1 and table_trim_2 to be
  // numbers or null; throws RowTypeError otherwise.
  static DsDeductibleTank fromRow(const DbRow& row);
};

}  // namespace tw
