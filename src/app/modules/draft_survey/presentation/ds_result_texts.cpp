#include "modules/draft_survey/presentation/ds_result_texts.h"

#include "core/utils/number_text.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"

#include <cmath>

namespace tw {
namespace {

const QString kDash = QStringLiteral("—");

QString signedText(double value) { return signedFixedQText(value, 3); }

}  // namespace

QString dsM(std::optional<double> metres) { return metres ? fixedQText(*metres, 4) : kDash; }

QString dsT(std::optional<double> tonnes) { return tonnes ? fixedQText(*tonnes, 3) : kDash; }

QString dsDeviationText(std::optional<double> percent, double deviationMt) {
  QString text = signedText(deviationMt) + QStringLiteral(" mt");
  if (percent) text += QStringLiteral(" (") + signedText(*percent) + QStringLiteral("%)");
  return text;
}

QColor dsDeviationColor(double deviationMt) {
  // Decided on the printed figure: a deviation that reads +0.000 is green.
  return compareDecimals(deviationMt, 0, 3) < 0 ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x38, 0x8E, 0x3C);
}

QString dsList(double angleDegrees) {
  return fixedQText(std::fabs(angleDegrees), 2) + QStringLiteral(" deg ") +
         (compareDecimals(angleDegrees, 0, 2) > 0 ? QStringLiteral("Port") : QStringLiteral("Stbd"));
}

QString dsDeflection(double hogSagMetres) {
  const double centimetres = hogSagMetres * 100;
  return fixedQText(std::fabs(centimetres), 1) + QStringLiteral(" cm ") +
         (compareDecimals(centimetres, 0, 1) > 0 ? QStringLiteral("Hog") : QStringLiteral("Sag"));
}

QString dsSurveyRowTitle(const QString& label, const std::optional<QString>& parcelLabel) {
  const QString parcel = parcelLabel ? parcelLabel->trimmed() : QString();
  return parcel.isEmpty() ? label : label + QStringLiteral(" — ") + parcel;
}

std::optional<DsCargoSummary> dsCargoSummaryFor(std::optional<double> blQuantity,
                                                std::optional<double> declaredConstant, bool loading,
                                                std::optional<double> lightship,
                                                const std::vector<DsCargoSummaryRow>& rows) {
  if (rows.empty() || !rows.front().net) return std::nullopt;
  std::vector<DsJobSurveyNet> nets;
  const DsCargoSummaryRow* last = nullptr;
  for (const DsCargoSummaryRow& row : rows) {
    if (!row.net) continue;
    nets.push_back({row.label.toStdString(), row.net});
    last = &row;
  }
  if (nets.size() < 2) return std::nullopt;
  DsCargoSummary summary;
  summary.result = DsCalculationEngine::computeJob(blQuantity, declaredConstant, loading, lightship, nets);
  summary.loading = loading;
  summary.reachesFinal = last->isFinal;
  summary.headline = QString::fromStdString(summary.result.headlineLabel);
  if (!summary.reachesFinal) summary.headline += QStringLiteral(" so far (to ") + last->label + QStringLiteral(")");
  return summary;
}

}  // namespace tw
