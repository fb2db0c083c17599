#pragma once
// What the survey entry screen's "Results" card shows, as a list of lines: every
// figure of the survey's calculation, its deductible totals, its progress in
// the job and the job-level cargo figures it completes, with the hint that says
// what is missing where a figure cannot be had yet. The card widget only draws
// these lines.

#include "modules/draft_survey/engine/ds_cargo_result.h"
#include "modules/draft_survey/engine/ds_survey_calc_types.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/presentation/ds_result_texts.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tw {

// Everything the card is built from.
struct DsResultsPanelInputs {
  DsSurveyResult result;
  double keelPlate = 0;  // the job's keel plate thickness; 0 when it has none
  std::optional<double> blQuantity;
  DsSurveyKind kind = DsSurveyKind::initial;
  bool loading = false;
  std::optional<DsCargoResult> cargo;  // computeJob over the job's surveys with this survey's live net
  std::map<DsDeductibleCategory::Value, std::optional<double>> categoryTotals;
  std::optional<double> lightship;
  QString label;  // this survey's label in the list given to computeJob ("Initial")
  // The job card's cargo summary over the surveys that have a net, this
  // survey's live net included. Until it reaches the final survey the card
  // shows the cargo so far under the card's own headline, and no constant:
  // the last net still holds cargo, so it cannot give the ship's constant.
  std::optional<DsCargoSummary> summary;
};

enum class DsResultLineKind {
  Title,      // "Results"
  Result,     // label and figure in small text
  Category,   // an indented deductible total in the muted colour
  Net,        // "NET DISPLACEMENT" in bold
  Headline,   // the cargo headline in bold
  Hint,       // what to enter for a missing figure, small italic muted text
  Deviation,  // a signed deviation in color
  Divider,
};

struct DsResultLine {
  DsResultLineKind kind;
  QString label;
  QString value;
  QColor color;  // the value's colour on a deviation line; invalid otherwise

  bool operator==(const DsResultLine&) const = default;
};

std::vector<DsResultLine> dsResultsPanelLines(const DsResultsPanelInputs& inputs);

}  // namespace tw
