#pragma once
// The cargo of a draft survey job worked out from its surveys' net
// displacements, in survey order. Figures in mt (or percent); none where a
// value they need is missing. Nothing here is rounded.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

// One survey of the job: its label ("Initial", "Interim 1", "Final") and net.
struct DsJobSurveyNet {
  std::string label;
  std::optional<double> net;
};

// The quantity moved between two consecutive surveys.
struct DsLeg {
  std::string fromLabel;
  std::string toLabel;
  std::optional<double> figure;
};

struct DsCargoResult {
  std::string headlineLabel;  // "Cargo Loaded" or "Cargo Discharged"
  std::optional<double> cargo;
  std::optional<double> constant;           // light survey's net less the lightship
  std::optional<double> indicatedConstant;  // discharge only, from here down
  std::optional<double> declaredConstant;   // as passed in, for either operation
  std::optional<double> estimatedCargoOnBoard;
  std::optional<double> estimateDeviationMt;
  std::optional<double> estimateDeviationPct;
  std::optional<double> cargoDeviationMt;
  std::optional<double> cargoDeviationPct;
  std::optional<double> constantDeviationMt;
  std::optional<double> constantDeviationPct;
  std::vector<DsLeg> legs;

  // The from label of the first leg ending at the label.
  std::optional<std::string> previousLabelFor(std::string_view label) const;
  // (figure of the first leg ending at the label, sum of all legs up to and
  // including it); the sum is none when any of those legs has no figure, and
  // both are none when no leg ends at the label.
  std::pair<std::optional<double>, std::optional<double>> progressTo(std::string_view label) const;
};

}  // namespace tw
