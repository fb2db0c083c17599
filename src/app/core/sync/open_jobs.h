#pragma once
// Which jobs an editor has open. While a job is open, cloud sync never
// replaces, deletes or merges it: the cloud change waits until the last
// editor leaves, and onLastLeave is then called with the job id.
//
// Plain state changed by synchronous calls on the user-interface thread.

#include <QHash>

#include <functional>

namespace tw {

class OpenJobs {
 public:
  using LastLeaveAction = std::function<void(long long jobId)>;

  OpenJobs() = default;
  OpenJobs(const OpenJobs&) = delete;
  OpenJobs& operator=(const OpenJobs&) = delete;

  // The registry the program's editors share.
  static OpenJobs& instance();

  void enter(long long jobId);
  // A leave without a matching enter is logged and ignored.
  void leave(long long jobId);
  bool isOpen(long long jobId) const;

  // Called inside leave when a job's last editor leaves; null for none.
  void setOnLastLeave(LastLeaveAction action);

 private:
  QHash<long long, int> counts_;
  LastLeaveAction onLastLeave_;
};

}  // namespace tw
