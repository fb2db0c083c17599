#pragma once
// One survey of a draft survey job (initial, interim or final): its
// `ds_surveys` row. Read once and never changed; writers pass column maps to
// the survey repository. Metres, metric tonnes, t/m3.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/engine/ds_survey_calc_types.h"
#include "modules/draft_survey/models/ds_enums.h"

#include <QString>

#include <optional>

namespace tw {

struct DsSurvey {
  long long id = 0;
  QString serverId;
  long long jobId = 0;
  DsSurveyKind kind = DsSurveyKind::intermediate;
  // Order within the job: 0 initial, 1, 2, 3 ... interims, 1000000 final.
  long long sequence = 0;
  std::optional<TimePoint> surveyedAt;
  std::optional<TimePoint> completedAt;
  std::optional<double> draftFwdP;
  std::optional<double> draftFwdS;
  std::optional<double> draftMidP;
  std::optional<double> draftMidS;
  std::optional<double> draftAftP;
  std::optional<double> draftAftS;
  std::optional<double> nearDraft;
  std::optional<double> nearDisplacement;
  std::optional<double> tpc;
  std::optional<DsLcfMode> lcfMode;
  std::optional<double> lcfValue;
  std::optional<double> trimFactorFwd;
  std::optional<double> trimFactorAft;
  std::optional<double> mtcPlus;
  std::optional<double> mtcMinus;
  std::optional<double> densityObserved;
  std::optional<QString> hydrometerNo;
  std::optional<long long> seastate;
  // This survey's mark distances; none takes the job's.
  std::optional<double> lf;
  std::optional<double> la;
  std::optional<double> lm;
  std::optional<QString> parcelLabel;
  std::optional<QString> notes;

  // "Initial", "Final", or "Interim " and the interim's number (its position
  // among the job's interims when the caller knows it, else its sequence).
  QString label(std::optional<int> interimNumber = std::nullopt) const;

  // The calculation inputs of this survey with the sum of its deductibles
  // (none when it has no deductible rows).
  DsSurveyInputs toInputs(std::optional<double> totalDeductions) const;

  // Throws RowTypeError or RowFormatError (core/database/row_reader.h) for a row it
  // cannot read.
  static DsSurvey fromRow(const DbRow& row);
};

}  // namespace tw
