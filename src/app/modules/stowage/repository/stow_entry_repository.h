#pragma once
// The tonnage entries of a stowage job (`stow_entries`): one cell per hold,
// grade and dataset.

#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_enums.h"

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;

class StowEntryRepository {
 public:
  explicit StowEntryRepository(AppDatabase& database);
  StowEntryRepository();  // AppDatabase::instance()

  // The job's entries of one dataset by hold id, layer order, then id.
  std::vector<StowEntry> entriesForJob(long long jobId, StowDataset dataset);
  // Writes one cell in a single statement: inserted when new, otherwise its
  // tonnage (none empties it, the entry stays) and layer order replaced, so
  // the cell always holds the last values written.
  void upsertCell(long long jobId, long long holdId, long long gradeId, StowDataset dataset, long long layerOrder,
                  std::optional<double> tonnageMt);
  void deleteEntry(long long entryId);
  // In one transaction, gives the i-th listed entry layer order i; ids of
  // another hold or dataset are left alone, as are entries not listed.
  void reorderLayers(long long holdId, StowDataset dataset, const std::vector<long long>& entryIds);
  // In one transaction, copies every plan cell that has no final cell yet into
  // the final dataset and stamps final_seeded_at the first time anything was
  // copied. Existing final cells are never changed. Returns the number copied.
  int seedFinalFromPlan(long long jobId);

 private:
  AppDatabase& database_;
};

}  // namespace tw
