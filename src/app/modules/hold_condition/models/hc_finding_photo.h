#pragma once
// One photo of a finding: an image file under "photos/<jobId>/hcf_<findingId>"
// recorded as a row of `hc_finding_photos`.

#include "core/database/db_value.h"

#include <QString>

namespace tw {

struct HcFindingPhoto {
  long long id = 0;
  QString filepath;  // relative to the documents folder

  // Requires id and finding_id (integers), filepath, server_id and created_at
  // (texts, the stamp ISO-8601), and caption text or NULL; throws
  // RowTypeError or RowFormatError otherwise.
  static HcFindingPhoto fromRow(const DbRow& row);

  friend bool operator==(const HcFindingPhoto&, const HcFindingPhoto&) = default;
};

}  // namespace tw
