#pragma once
// One row of job_photos: a photo attached to a job as a whole, in the bucket
// its category names. The category keys in use: "general", "hold_<n>",
// "ds_general", "hc_vessel", "hc_area_<areaId>", and the particulars buckets
// "ds_particulars", "hc_particulars", "coil_particulars".

#include "core/database/db_value.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tw {

// A required column is missing or holds a value of another kind.
class JobPhotoRowTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// created_at is not an ISO-8601 time stamp.
class JobPhotoRowFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JobPhoto {
  long long id = 0;
  long long jobId = 0;
  QString category;
  QString filepath;                // relative to the documents folder
  std::optional<QString> caption;  // never written by this program; bundles may bring one

  // id, job_id (integers), category, filepath, created_at (texts) must be
  // present; created_at must read as ISO-8601 but is not kept. caption is
  // text or NULL.
  static JobPhoto fromRow(const DbRow& row);

  friend bool operator==(const JobPhoto&, const JobPhoto&) = default;
};

namespace JobPhotoCategory {

inline constexpr const char* kGeneral = "general";

// "General" for "general"; "Hold <n>" for "hold_" followed by a whole number
// (hold_03 gives Hold 3); any other key unchanged.
QString labelFor(const QString& key);

// "photos/<jobId>/job/<key>": the folder of a bucket's files.
QString folderFor(long long jobId, const QString& key);

}  // namespace JobPhotoCategory

}  // namespace tw
