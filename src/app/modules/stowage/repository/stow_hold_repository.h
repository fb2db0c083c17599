#pragma once
// A stowage job's holds (`stow_holds`).

#include "modules/stowage/models/stow_hold.h"

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;

class StowHoldRepository {
 public:
  explicit StowHoldRepository(AppDatabase& database);
  StowHoldRepository();  // AppDatabase::instance()

  // By sort order, then hold number.
  std::vector<StowHold> holdsForJob(long long jobId);
  // A hold without capacity; returns its id.
  long long insertHold(long long jobId, long long holdNo, long long sortOrder);
  // Writes capacityM3, or NULL when clearCapacity is set; a call without a
  // capacity therefore clears it too.
  void updateHold(long long holdId, std::optional<double> capacityM3 = std::nullopt, bool clearCapacity = false);
  // Its entries in both datasets go with it through the cascade.
  void deleteHold(long long holdId);

 private:
  AppDatabase& database_;
};

}  // namespace tw
