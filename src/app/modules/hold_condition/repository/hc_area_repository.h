#pragma once
// Reads and writes the areas of hold condition jobs (hc_areas) and removes an
// area with its photos. Database work is synchronous (one connection on the
// user-interface thread); deleteArea also touches files and is a task. Every
// operation fails with "AppDatabase.initialize() has not been called." before
// the database is open.

#include "core/photos/job_photos_repository.h"
#include "modules/hold_condition/models/hc_area.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class PhotoStorageService;

class HcAreaRepository {
 public:
  HcAreaRepository(AppDatabase& database, PhotoStorageService& storage);
  explicit HcAreaRepository(AppDatabase& database);  // the shared photo store

  // Holds first, then every other area; within each, by number (none first),
  // then creation instant, then id.
  std::vector<HcArea> listAreasForJob(long long jobId);

  std::optional<HcArea> areaById(long long areaId);

  // Stores a new area and reads it back. The number is kept for a hold only;
  // every other type stores none.
  HcArea createArea(long long jobId, HcAreaType areaType, std::optional<long long> areaNumber);

  // Writes the grade (or none) and the notes, trimmed, blank as none.
  void updateGradeAndNotes(long long areaId, std::optional<HcOverallGrade> grade, const QString& notes);

  // Deletes the area's photo bucket rows and the area row in one transaction
  // (its findings, their photo rows and their generated recommendations go by
  // cascade), then the finding photo folders and the bucket folder. A failure
  // of the database step leaves every row and file in place; a failure after
  // it can only leave an orphan folder.
  QCoro::Task<> deleteArea(long long areaId, long long jobId);

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
  JobPhotosRepository jobPhotos_;
};

}  // namespace tw
