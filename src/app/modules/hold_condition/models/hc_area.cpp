#include "modules/hold_condition/models/hc_area.h"

#include "core/database/row_reader.h"

namespace tw {

QString HcArea::displayLabel() const {
  QString label = areaType.labelText();
  if (areaNumber) label += QLatin1Char(' ') + QString::number(*areaNumber);
  return label;
}

HcArea HcArea::fromRow(const DbRow& row) {
  const RowReader r(row, "HcArea");
  HcArea area;
  area.id = r.requiredInt("id");
  area.jobId = r.requiredInt("job_id");
  area.areaType = HcAreaType::fromDb(r.requiredText("area_type").toStdString());
  area.areaNumber = r.integer("area_number");
  area.overallGrade = HcOverallGrade::fromDb(r.text("overall_grade"));
  area.notes = r.text("notes");
  r.requiredText("server_id");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  return area;
}

}  // namespace tw
