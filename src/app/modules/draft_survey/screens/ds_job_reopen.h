#pragma once
// What came of the cloud update a job card asked for when it closed with
// "ds-job-card-reload": the page that opened the card has the update applied
// and reads its list again, then opens the job afresh or says the update is
// still waiting.

#include "modules/draft_survey/models/ds_job.h"

#include <optional>

namespace tw {

// The route result of the job card asking the page below to apply a cloud
// update and open the job again.
inline constexpr const char* kDsJobCardReload = "ds-job-card-reload";

enum class DsReopen {
  none,          // the job is gone: nothing is opened and nothing is said
  stillPending,  // the update was not applied
  reopen,        // the job, read again, is opened
};

struct DsReopenOutcome {
  DsReopen outcome = DsReopen::none;
  std::optional<DsJob> job;  // with reopen
};

}  // namespace tw
