#pragma once
// A job's vessel particulars: at most one row of vessel_details per job. The
// vessel's name is not here; it is the job's own vessel column.

#include "core/database/db_value.h"

#include <QString>

#include <optional>

namespace tw {

// The sixteen particulars, each none when unknown. Lengths and drafts in
// metres, deadweight and lightship in metric tonnes, tonnages without unit.
struct VesselParticulars {
  std::optional<QString> imoNumber = std::nullopt;
  std::optional<QString> callSign = std::nullopt;
  std::optional<QString> flag = std::nullopt;
  std::optional<QString> classification = std::nullopt;
  std::optional<QString> owner = std::nullopt;
  std::optional<long long> yearBuilt = std::nullopt;
  std::optional<QString> deliveryDate = std::nullopt;  // free text
  std::optional<double> loa = std::nullopt;
  std::optional<double> lbp = std::nullopt;
  std::optional<double> beam = std::nullopt;
  std::optional<double> depthMoulded = std::nullopt;
  std::optional<double> grossTonnage = std::nullopt;
  std::optional<double> netTonnage = std::nullopt;
  std::optional<double> dwt = std::nullopt;
  std::optional<double> summerDraft = std::nullopt;
  std::optional<double> lightship = std::nullopt;

  // True when every particular is none (a blank text is not none).
  bool isEmpty() const;

  bool operator==(const VesselParticulars&) const = default;
};

class VesselDetails {
 public:
  // Without a server id a fresh version-4 UUID is taken.
  explicit VesselDetails(long long jobId, VesselParticulars particulars = {},
                         std::optional<QString> serverId = std::nullopt);

  // A row of vessel_details. job_id must be an integer and server_id a text;
  // text columns text or NULL, year_built an integer or NULL, the number
  // columns an integer or a real (read as real) or NULL. Anything else throws
  // std::invalid_argument. vessel_type and the time stamps are not read.
  static VesselDetails fromRow(const DbRow& row);

  long long jobId() const { return jobId_; }
  const QString& serverId() const { return serverId_; }
  const VesselParticulars& particulars() const { return particulars_; }

  const std::optional<QString>& imoNumber() const { return particulars_.imoNumber; }
  const std::optional<QString>& callSign() const { return particulars_.callSign; }
  const std::optional<QString>& flag() const { return particulars_.flag; }
  const std::optional<QString>& classification() const { return particulars_.classification; }
  const std::optional<QString>& owner() const { return particulars_.owner; }
  std::optional<long long> yearBuilt() const { return particulars_.yearBuilt; }
  const std::optional<QString>& deliveryDate() const { return particulars_.deliveryDate; }
  std::optional<double> loa() const { return particulars_.loa; }
  std::optional<double> lbp() const { return particulars_.lbp; }
  std::optional<double> beam() const { return particulars_.beam; }
  std::optional<double> depthMoulded() const { return particulars_.depthMoulded; }
  std::optional<double> grossTonnage() const { return particulars_.grossTonnage; }
  std::optional<double> netTonnage() const { return particulars_.netTonnage; }
  std::optional<double> dwt() const { return particulars_.dwt; }
  std::optional<double> summerDraft() const { return particulars_.summerDraft; }
  std::optional<double> lightship() const { return particulars_.lightship; }

  // Every particular none; jobId and serverId do not count.
  bool isEmpty() const { return particulars_.isEmpty(); }

  bool operator==(const VesselDetails&) const = default;

 private:
  long long jobId_;
  QString serverId_;
  VesselParticulars particulars_;
};

}  // namespace tw
