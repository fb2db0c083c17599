#pragma once
// Fixed keys of the hold condition module: its cargo type in `jobs`, its
// report module type, its job photo buckets and the folders of finding photos.

#include "core/jobs/job_folders.h"
#include "core/utils/clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tw::hc {

// `cargo_type` of a hold condition job in `jobs`.
inline constexpr const char* kCargoType = "hold_condition";
// `mode` of a hold condition job: the module has no loading mode.
inline constexpr const char* kJobMode = "n/a";
// The module type of saved reports.
inline constexpr const char* kReportModuleType = "hold_condition";

// Job photo buckets of a hold condition job.
inline constexpr const char* kVesselPhotoCategory = "hc_vessel";
inline constexpr const char* kParticularsPhotoCategory = "hc_particulars";

// "hc_area_<areaId>": the job photo bucket of an area.
inline QString areaPhotoCategory(long long areaId) { return QStringLiteral("hc_area_%1").arg(areaId); }

// "photos/<jobId>": every photo of a job, its buckets and finding folders.
using ::tw::jobPhotoFolder;

// "photos/<jobId>/hcf_<findingId>": the folder of a finding's photos,
// relative to the documents folder.
inline QString findingPhotoFolder(long long jobId, long long findingId) {
  return jobPhotoFolder(jobId) + QStringLiteral("/hcf_%1").arg(findingId);
}

// A calendar date as stored: year padded to 4 digits, month and day to 2,
// joined by "-".
inline QString dateText(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The local calendar date of a time point (a stored date reads as local
// midnight of its day).
inline QDate localDate(TimePoint time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

}  // namespace tw::hc
