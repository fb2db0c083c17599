#pragma once
// One inspected area of a hold condition job: a hold, a deck, the shell or the
// superstructure, with its overall grade and notes. Read from one row of
// `hc_areas`; writers go through HcAreaRepository.

#include "core/database/db_value.h"
#include "modules/hold_condition/models/hc_enums.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tw {

struct HcArea {
  long long id = 0;
  long long jobId = 0;
  HcAreaType areaType = HcAreaType::hold;
  std::optional<long long> areaNumber;  // set for holds only
  std::optional<HcOverallGrade> overallGrade;
  std::optional<QString> notes;

  // The type's label, then one space and the number when it is set ("Hold 3",
  // "Main Deck").
  QString displayLabel() const;

  // Requires id and job_id (integers), area_type, server_id, created_at and
  // updated_at (texts, the stamps ISO-8601); throws RowTypeError or
  // RowFormatError (core/database/row_reader.h) otherwise. Unknown codes read
  // as hold and as no grade.
  static HcArea fromRow(const DbRow& row);
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::HcArea)
