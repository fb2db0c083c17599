#include "modules/draft_survey/models/ds_survey.h"

#include "core/database/row_reader.h"

namespace tw {

QString DsSurvey::label(std::optional<int> interimNumber) const {
  switch (kind) {
    case DsSurveyKind::initial: return QStringLiteral("Initial");
    case DsSurveyKind::finalSurvey: return QStringLiteral("Final");
    case DsSurveyKind::intermediate: break;
  }
  return QStringLiteral("Interim ") + (interimNumber ? QString::number(*interimNumber) : QString::number(sequence));
}

DsSurveyInputs DsSurvey::toInputs(std::optional<double> totalDeductions) const {
  DsSurveyInputs in;
  in.draftFwdP = draftFwdP;
  in.draftFwdS = draftFwdS;
  in.draftMidP = draftMidP;
  in.draftMidS = draftMidS;
  in.draftAftP = draftAftP;
  in.draftAftS = draftAftS;
  in.nearDraft = nearDraft;
  in.nearDisplacement = nearDisplacement;
  in.tpc = tpc;
  in.lcfMode = lcfMode;
  in.lcfValue = lcfValue;
  in.trimFactorFwd = trimFactorFwd;
  in.trimFactorAft = trimFactorAft;
  in.mtcPlus = mtcPlus;
  in.mtcMinus = mtcMinus;
  in.densityObserved = densityObserved;
  in.totalDeductions = totalDeductions;
  in.lf = lf;
  in.la = la;
  in.lm = lm;
  return in;
}

DsSurvey DsSurvey::fromRow(const DbRow& row) {
  const RowReader r(row, "DsSurvey");
  DsSurvey s;
  s.id = r.requiredInt("id");
  s.serverId = r.requiredText("server_id");
  s.jobId = r.requiredInt("job_id");
  s.kind = DsSurveyKind::fromDb(r.requiredText("kind").toStdString());
  s.sequence = r.requiredInt("sequence");
  s.surveyedAt = r.dateTime("surveyed_at");
  s.completedAt = r.dateTime("completed_at");
  s.draftFwdP = r.real("draft_fwd_p");
  s.draftFwdS = r.real("draft_fwd_s");
  s.draftMidP = r.real("draft_mid_p");
  s.draftMidS = r.real("draft_mid_s");
  s.draftAftP = r.real("draft_aft_p");
  s.draftAftS = r.real("draft_aft_s");
  s.nearDraft = r.real("near_draft");
  s.nearDisplacement = r.real("near_displacement");
  s.tpc = r.real("tpc");
  if (auto mode = r.text("lcf_mode")) s.lcfMode = DsLcfMode::fromDb(mode->toStdString());
  s.lcfValue = r.real("lcf_value");
  s.trimFactorFwd = r.real("trim_factor_fwd");
  s.trimFactorAft = r.real("trim_factor_aft");
  s.mtcPlus = r.real("mtc_plus");
  s.mtcMinus = r.real("mtc_minus");
  s.densityObserved = r.real("density_observed");
  s.hydrometerNo = r.text("hydrometer_no");
  s.seastate = r.integer("seastate");
  s.lf = r.real("lf");
  s.la = r.real("la");
  s.lm = r.real("lm");
  s.parcelLabel = r.text("parcel_label");
  s.notes = r.text("notes");
  return s;
}

}  // namespace tw
