#include "modules/draft_survey/presentation/ds_results_lines.h"

#include "modules/draft_survey/presentation/ds_result_texts.h"

namespace tw {
namespace {

const QString kCompareHint = QStringLiteral("Enter B/L quantity (Calculation Data) to compare");
const QString kConstantHint = QStringLiteral("Enter Loadport Constant (Calculation Data)");
const QString kLightshipHint = QStringLiteral("Enter Lightship (Calculation Data)");
const QString kCompleteDrafts = QStringLiteral("Complete drafts and hydrostatic data");
const QString kEnterDeductions = QStringLiteral("Enter deductions");

class Lines {
 public:
  explicit Lines(const DsResultsPanelInputs& in) : in_(in), r_(in.result) {}

  std::vector<DsResultLine> build() {
    add(DsResultLineKind::Title, QStringLiteral("Results"));
    resultLines();
    categoryLines();
    divider();
    add(DsResultLineKind::Net, QStringLiteral("NET DISPLACEMENT"), dsT(r_.netDisplacement));
    result(QStringLiteral("Lightship"), dsT(in_.lightship));
    progressLines();
    jobLevelBlock();
    if (r_.hogSag) result(QStringLiteral("Deflection"), dsDeflection(*r_.hogSag));
    if (r_.listAngle) result(QStringLiteral("List"), dsList(*r_.listAngle));
    return std::move(lines_);
  }

 private:
  void add(DsResultLineKind kind, QString label, QString value = {}, QColor color = {}) {
    lines_.push_back({kind, std::move(label), std::move(value), color});
  }
  void result(QString label, QString value) { add(DsResultLineKind::Result, std::move(label), std::move(value)); }
  void hint(QString text) { add(DsResultLineKind::Hint, std::move(text)); }
  void divider() { add(DsResultLineKind::Divider, {}); }
  void deviation(QString label, std::optional<double> percent, double mt) {
    add(DsResultLineKind::Deviation, std::move(label), dsDeviationText(percent, mt), dsDeviationColor(mt));
  }
  void headline() {
    if (in_.cargo->cargo) {
      add(DsResultLineKind::Headline, QString::fromStdString(in_.cargo->headlineLabel), dsT(in_.cargo->cargo));
    }
  }

  void resultLines() {
    result(QStringLiteral("Forward mean"), dsM(r_.forwardMean));
    result(QStringLiteral("Stem correction"), dsM(r_.forwardCorrection));
    result(QStringLiteral("Corrected forward mean"), dsM(r_.correctedForwardMean));
    result(QStringLiteral("Aft mean"), dsM(r_.aftMean));
    result(QStringLiteral("Stern correction"), dsM(r_.aftCorrection));
    result(QStringLiteral("Corrected aft mean"), dsM(r_.correctedAftMean));
    result(QStringLiteral("Observed trim"), dsM(r_.apparentTrim));
    result(QStringLiteral("Trim (perpendiculars)"), dsM(r_.trueTrim));
    result(QStringLiteral("Midships mean"), dsM(r_.midshipsMean));
    result(QStringLiteral("Midpoint correction"), dsM(r_.midshipsCorrection));
    result(QStringLiteral("Corrected midships mean"), dsM(r_.correctedMidshipsMean));
    result(QStringLiteral("Fore and aft mean"), dsM(r_.foreAftMean));
    result(QStringLiteral("Mean of means 1"), dsM(r_.meanOfMeans));
    result(QStringLiteral("Mean of means 2"), dsM(r_.quarterMean));
    if (in_.keelPlate != 0) result(QStringLiteral("Entry draught"), dsM(r_.hydrostaticDraft));
    result(QStringLiteral("Displacement"), dsT(r_.displacement));
    result(QStringLiteral("Derived LCF"), dsT(r_.lcf));
    result(QStringLiteral("1st trim correction"), dsT(r_.firstTrimCorrection));
    result(QStringLiteral("2nd trim correction"), dsT(r_.secondTrimCorrection));
    result(QStringLiteral("Trim correction (total)"), dsT(r_.totalTrimCorrection));
    result(QStringLiteral("Displacement corr. for trim"), dsT(r_.displacementCorrectedForTrim));
    result(QStringLiteral("Density correction"), dsT(r_.densityCorrection));
    result(QStringLiteral("Displacement corr. for density"), dsT(r_.displacementCorrectedForDensity));
    result(QStringLiteral("Total deductions"), dsT(r_.totalDeductions));
  }

  void categoryLines() {
    for (const DsDeductibleCategory category : DsDeductibleCategory::all()) {
      const auto it = in_.categoryTotals.find(category);
      if (it == in_.categoryTotals.end() || !it->second) continue;
      add(DsResultLineKind::Category, category.labelText(), dsT(it->second));
    }
  }

  void progressLines() {
    if (!in_.cargo || in_.label.isEmpty() || in_.kind == DsSurveyKind::initial) return;
    const std::string label = in_.label.toStdString();
    const auto [leg, toDate] = in_.cargo->progressTo(label);
    if (!leg && !toDate) return;
    const QString verb = in_.loading ? QStringLiteral("Loaded") : QStringLiteral("Discharged");
    const QString previous = QString::fromStdString(in_.cargo->previousLabelFor(label).value_or(std::string()));
    result(verb + QStringLiteral(" since ") + previous, dsT(leg));
    result(verb + QStringLiteral(" to date"), dsT(toDate));
  }

  void jobLevelBlock() {
    if (!in_.cargo) return;
    if (!in_.loading && in_.kind == DsSurveyKind::initial) {
      dischargeInitialBlock();
    } else if (!in_.loading && in_.kind == DsSurveyKind::finalSurvey) {
      dischargeFinalBlock();
    } else if (in_.summary && in_.summary->reachesFinal) {
      const DsCargoResult& c = *in_.cargo;
      if (!c.cargo && !c.constant && !c.indicatedConstant) return;
      divider();
      headline();
      if (c.constant) result(QStringLiteral("Constant"), dsT(c.constant));
      if (c.indicatedConstant) result(QStringLiteral("Indicated constant"), dsT(c.indicatedConstant));
    } else {
      soFarBlock();
    }
  }

  // Before the final survey has a net: the cargo between the initial survey
  // and the last survey with a net, titled as the job card titles it. The
  // indicated constant rests on the initial survey alone, so it stays.
  void soFarBlock() {
    const std::optional<double> cargo = in_.summary ? in_.summary->result.cargo : std::nullopt;
    const std::optional<double> indicated = in_.cargo->indicatedConstant;
    if (!cargo && !indicated) return;
    divider();
    if (cargo) add(DsResultLineKind::Headline, in_.summary->headline, dsT(cargo));
    if (indicated) result(QStringLiteral("Indicated constant"), dsT(indicated));
  }

  void dischargeInitialBlock() {
    const DsCargoResult& c = *in_.cargo;
    divider();
    if (in_.blQuantity) result(QStringLiteral("B/L Quantity"), dsT(in_.blQuantity) + QStringLiteral(" mt"));
    if (!c.estimatedCargoOnBoard) {
      hint(estimateBlocker());
      return;
    }
    result(QStringLiteral("Estimated Cargo on Board"), dsT(c.estimatedCargoOnBoard) + QStringLiteral(" mt"));
    if (!c.estimateDeviationMt) {
      hint(kCompareHint);
    } else {
      deviation(QStringLiteral("Deviation vs B/L"), c.estimateDeviationPct, *c.estimateDeviationMt);
    }
  }

  void dischargeFinalBlock() {
    const DsCargoResult& c = *in_.cargo;
    if (!c.cargo && !c.constant) return;
    divider();
    headline();
    if (c.constant) result(QStringLiteral("Constant Found"), dsT(c.constant));
    if (!c.cargoDeviationMt) {
      hint(kCompareHint);
    } else {
      deviation(QStringLiteral("Deviation Cargo vs B/L"), c.cargoDeviationPct, *c.cargoDeviationMt);
    }
    if (!c.constantDeviationMt) {
      hint(constantBlocker());
    } else {
      deviation(QStringLiteral("Deviation Constant vs Loadport"), c.constantDeviationPct, *c.constantDeviationMt);
    }
  }

  // What keeps the estimated cargo on board from being worked out.
  QString estimateBlocker() const {
    const QString purpose = QStringLiteral(" to estimate cargo on board");
    if (!r_.displacementCorrectedForDensity) return kCompleteDrafts + purpose;
    if (!r_.totalDeductions) return kEnterDeductions + purpose;
    if (!in_.cargo->declaredConstant) return kConstantHint;
    return kLightshipHint;
  }

  // What keeps the constant's deviation from being worked out.
  QString constantBlocker() const {
    const QString purpose = QStringLiteral(" to find the constant");
    if (in_.cargo->constant) return kConstantHint;
    if (!r_.displacementCorrectedForDensity) return kCompleteDrafts + purpose;
    if (!r_.totalDeductions) return kEnterDeductions + purpose;
    return kLightshipHint;
  }

  const DsResultsPanelInputs& in_;
  const DsSurveyResult& r_;
  std::vector<DsResultLine> lines_;
};

}  // namespace

std::vector<DsResultLine> dsResultsPanelLines(const DsResultsPanelInputs& inputs) { return Lines(inputs).build(); }

}  // namespace tw
