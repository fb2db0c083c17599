#include "core/sync/open_jobs.h"

#include "core/utils/log.h"

namespace tw {

OpenJobs& OpenJobs::instance() {
  static OpenJobs jobs;
  return jobs;
}

void OpenJobs::enter(long long jobId) { counts_[jobId] += 1; }

void OpenJobs::leave(long long jobId) {
  const auto it = counts_.find(jobId);
  if (it == counts_.end()) {
    logLine(QStringLiteral("[Sync]"), QStringLiteral("unbalanced leave of job %1 ignored").arg(jobId));
    return;
  }
  if (*it > 1) {
    *it -= 1;
    return;
  }
  counts_.erase(it);
  if (onLastLeave_) onLastLeave_(jobId);
}

bool OpenJobs::isOpen(long long jobId) const { return counts_.value(jobId, 0) > 0; }

void OpenJobs::setOnLastLeave(LastLeaveAction action) { onLastLeave_ = std::move(action); }

}  // namespace tw
