#pragma once
// The texts of a completed draft survey job: the summary rows of the past job
// detail, the subtitle of a past jobs card and their one date form.

#include "modules/draft_survey/models/ds_job.h"

#include <QString>

#include <vector>

class QDateTime;

namespace tw {

struct DsJobSummaryLine {
  QString label;
  QString value;

  friend bool operator==(const DsJobSummaryLine&, const DsJobSummaryLine&) = default;
};

// "yyyy-MM-dd" of the date-time as given: the caller picks the time zone.
QString dsDateText(const QDateTime& time);

// Vessel, Port, Date, Operation, Surveys and (when completed) Completed; the
// completion time is shown on its local calendar day.
std::vector<DsJobSummaryLine> dsJobSummaryLines(const DsJob& job, int surveyCount);

// The vessel when not empty, "Discharge" or "Loading", and "Completed " with
// the stored UTC completion day, joined by " - ".
QString dsPastJobSubtitle(const DsJob& job);

}  // namespace tw
