#pragma once
// Reads and writes the findings of areas (hc_findings) and their photos
// (hc_finding_photos). Database work is synchronous (one connection on the
// user-interface thread); the deletes also touch files and are tasks, which
// delete the rows first and the files after, so a failure can leave an orphan
// file but never a row whose photo is gone. Every operation that reaches the
// database fails with "AppDatabase.initialize() has not been called." before
// it is open.

#include "modules/hold_condition/models/hc_finding.h"
#include "modules/hold_condition/models/hc_finding_photo.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class PhotoStorageService;

class HcFindingRepository {
 public:
  HcFindingRepository(AppDatabase& database, PhotoStorageService& storage);
  explicit HcFindingRepository(AppDatabase& database);  // the shared photo store

  // The area's findings by creation instant, then id.
  std::vector<HcFinding> listFindingsForArea(long long areaId);

  // Stores a new finding of the area and reads it back. Nothing is checked
  // against the damage catalogue.
  HcFinding createFinding(long long areaId, const HcFindingValues& values);

  // Rewrites every recorded value of the finding and its update stamp.
  void updateFinding(long long findingId, const HcFindingValues& values);

  // Deletes the finding's row (its photo rows and generated recommendations
  // go by cascade), then its photo folder.
  QCoro::Task<> deleteFinding(long long findingId, long long jobId);

  // The finding's photos by creation instant, then id.
  std::vector<HcFindingPhoto> listPhotosForFinding(long long findingId);

  // Records stored files of the finding, in list order, all with one stamp,
  // as one unit: all rows or none. An empty list touches nothing.
  void insertPhotos(long long findingId, const QStringList& relativePaths);

  // Deletes the photo's row, then its file (a missing file is no error).
  QCoro::Task<> deletePhoto(HcFindingPhoto photo);

  // Finding id to its number of photos, for the given findings; findings
  // without photos are absent. An empty list touches nothing.
  QMap<long long, int> photoCountsForFindings(const std::vector<long long>& findingIds);

 private:
  HcFinding readBack(long long findingId);

  AppDatabase& database_;
  PhotoStorageService& storage_;
};

}  // namespace tw
