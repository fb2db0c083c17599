#pragma once
// The texts the draft survey screens show for calculated figures: draughts and
// tonnages, signed deviations in green or red, list and deflection, survey row
// titles, and the job's running cargo summary with its headline.

#include "modules/draft_survey/engine/ds_cargo_result.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

// A draught or length with 4 decimals, a tonnage with 3; "—" for none. A value
// that rounds to zero prints without a sign ("0.0000").
QString dsM(std::optional<double> metres);
QString dsT(std::optional<double> tonnes);

// "+32.934 mt (+0.109%)": the signed deviation with 3 decimals and " mt", and
// the signed percent in brackets when there is one ("+" unless the figure's
// text starts with "-").
QString dsDeviationText(std::optional<double> percent, double deviationMt);

// Dark green for a deviation of 0 or more, dark red below 0.
QColor dsDeviationColor(double deviationMt);

// "0.04 deg Stbd": the absolute angle with 2 decimals, "Port" above 0.
QString dsList(double angleDegrees);

// "5.0 cm Hog": the absolute value in centimetres with 1 decimal, "Hog" above 0.
QString dsDeflection(double hogSagMetres);

// "Interim 1 — Parcel B"; the label alone when the parcel label is blank.
QString dsSurveyRowTitle(const QString& label, const std::optional<QString>& parcelLabel);

// A survey as the job card's cargo summary sees it.
struct DsCargoSummaryRow {
  QString label;
  std::optional<double> net;
  bool isFinal = false;
};

struct DsCargoSummary {
  DsCargoResult result;
  bool loading = false;
  bool reachesFinal = false;  // the last survey with a net is the final survey
  QString headline;           // "Cargo Discharged", or "... so far (to Interim 1)"
};

// The cargo over the surveys that have a net, in order; none when the initial
// survey has no net or fewer than two surveys have one. The arguments before
// the rows are those of DsCalculationEngine::computeJob.
std::optional<DsCargoSummary> dsCargoSummaryFor(std::optional<double> blQuantity,
                                                std::optional<double> declaredConstant, bool loading,
                                                std::optional<double> lightship,
                                                const std::vector<DsCargoSummaryRow>& rows);

}  // namespace tw
