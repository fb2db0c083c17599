#pragma once
// What one certificate of draft survey covers: the initial survey alone, one
// leg between two consecutive surveys, the initial survey up to an interim
// survey, or the whole job. Made by the job card's scope chooser and read by
// the certificate assembly; immutable.

#include "modules/draft_survey/models/ds_survey.h"

#include <variant>

namespace tw {

// A report of the initial survey alone.
struct DsInitialScope {
  DsSurvey initial;
};

// One leg: `number` is the position of the leg's last survey in the job's
// survey list (the initial survey at 0), so legs count from 1.
struct DsLegScope {
  int number = 1;
  DsSurvey first;
  DsSurvey last;
};

// From the initial survey up to an interim survey; `number` is the number of
// the leg that ends at that interim survey.
struct DsCumulativeScope {
  int number = 1;
  DsSurvey initial;
  DsSurvey intermediate;
};

// The full certificate from the initial to the final survey.
struct DsFullScope {
  DsSurvey initial;
  DsSurvey finalSurvey;
};

using DsReportScope = std::variant<DsInitialScope, DsLegScope, DsCumulativeScope, DsFullScope>;

}  // namespace tw
