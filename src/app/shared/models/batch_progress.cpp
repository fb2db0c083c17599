#include "shared/models/batch_progress.h"

namespace tw {

BatchProgress BatchProgress::copyWith(const Changes& changes) const {
  return BatchProgress(changes.completed.value_or(completed_), changes.succeeded.value_or(succeeded_),
                       changes.failed.value_or(failed_), total_, changes.cancelRequested.value_or(cancelRequested_));
}

}  // namespace tw
