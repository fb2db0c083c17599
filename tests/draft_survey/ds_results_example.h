#pragma once
// The worked example of the survey calculation, as the results card of the
// initial survey of a discharge job sees it: net 38383.434, lightship 7800,
// declared constant 210, B/L quantity 30300, then an interim of 30100 and a
// final of 8050.5.

#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/presentation/ds_results_lines.h"

namespace tw::test {

inline DsSurveyInputs workedExampleSurvey() {
  DsSurveyInputs in;
  in.draftFwdP = 7.50;
  in.draftFwdS = 7.52;
  in.draftMidP = 8.01;
  in.draftMidS = 8.03;
  in.draftAftP = 8.60;
  in.draftAftS = 8.62;
  in.lf = -3.0;
  in.la = 5.0;
  in.lm = -0.5;
  in.nearDraft = 8.00;
  in.nearDisplacement = 40000.0;
  in.tpc = 50.0;
  in.lcfMode = DsLcfMode::midships;
  in.lcfValue = -2.5;
  in.mtcPlus = 720.0;
  in.mtcMinus = 700.0;
  in.densityObserved = 1.015;
  in.totalDeductions = 1200.0;
  return in;
}

// The worked example's readings as the surveyor types them into the survey
// entry screen: the field's object name and the keys pressed (the dock water
// density with a decimal comma). The LCF is typed once "From amidships" is
// chosen; its minus sign puts it forward of midships.
struct DsTypedEntry {
  const char* field;
  const char* text;
};

inline constexpr DsTypedEntry kWorkedExampleTyped[] = {{"draftFwdPLineEdit", "7.50"},
                                                       {"draftFwdSLineEdit", "7.52"},
                                                       {"draftMidPLineEdit", "8.01"},
                                                       {"draftMidSLineEdit", "8.03"},
                                                       {"draftAftPLineEdit", "8.60"},
                                                       {"draftAftSLineEdit", "8.62"},
                                                       {"lfLineEdit", "-3"},
                                                       {"laLineEdit", "5"},
                                                       {"lmLineEdit", "-0.5"},
                                                       {"nearDraftLineEdit", "8"},
                                                       {"nearDisplacementLineEdit", "40000"},
                                                       {"tpcLineEdit", "50"},
                                                       {"mtcPlusLineEdit", "720"},
                                                       {"mtcMinusLineEdit", "700"},
                                                       {"densityObservedLineEdit", "1,015"}};

inline constexpr const char* kWorkedExampleLcfTyped = "-2.5";

inline DsJobCalcParams workedExampleJob() {
  DsJobCalcParams job;
  job.lbp = 180.0;
  job.breadth = 30.0;
  job.keelPlate = 0.02;
  job.tableDensity = 1.025;
  return job;
}

// The job's figures as the survey screen gives them to the card: the cargo
// result over every survey of the job, and the job card's summary over those
// with a net.
inline void setJobSurveys(DsResultsPanelInputs& in, std::optional<double> blQuantity,
                          std::optional<double> declaredConstant, bool loading, std::optional<double> lightship,
                          const std::vector<DsCargoSummaryRow>& rows) {
  std::vector<DsJobSurveyNet> nets;
  for (const DsCargoSummaryRow& row : rows) nets.push_back({row.label.toStdString(), row.net});
  in.cargo = DsCalculationEngine::computeJob(blQuantity, declaredConstant, loading, lightship, nets);
  in.summary = dsCargoSummaryFor(blQuantity, declaredConstant, loading, lightship, rows);
}

inline DsResultsPanelInputs workedExamplePanel() {
  DsResultsPanelInputs in;
  in.result = DsCalculationEngine::computeSurvey(workedExampleSurvey(), workedExampleJob());
  in.keelPlate = 0.02;
  in.blQuantity = 30300.0;
  in.kind = DsSurveyKind::initial;
  in.loading = false;
  setJobSurveys(in, 30300.0, 210.0, false, 7800.0,
                {{QStringLiteral("Initial"), in.result.netDisplacement},
                 {QStringLiteral("Interim 1"), 30100.0},
                 {QStringLiteral("Final"), 8050.5, true}});
  in.categoryTotals = {{DsDeductibleCategory::ballast, 1000.0},
                       {DsDeductibleCategory::freshWater, 150.0},
                       {DsDeductibleCategory::ifo, 50.0},
                       {DsDeductibleCategory::sludge, std::nullopt}};
  in.lightship = 7800.0;
  in.label = QStringLiteral("Initial");
  return in;
}

}  // namespace tw::test
