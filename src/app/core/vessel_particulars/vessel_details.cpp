#include "core/vessel_particulars/vessel_details.h"

#include "core/jobs/uuid_generator.h"

#include <stdexcept>

namespace tw {
namespace {

[[noreturn]] void wrongKind(const char* column, const char* expected) {
  throw std::invalid_argument(std::string("vessel_details.") + column + " must hold " + expected);
}

std::optional<QString> optionalText(const DbRow& row, const char* column) {
  const DbValue value = row.value(QLatin1String(column));
  if (isNull(value)) return std::nullopt;
  if (!std::holds_alternative<QString>(value)) wrongKind(column, "text or NULL");
  return std::get<QString>(value);
}

std::optional<long long> optionalInt(const DbRow& row, const char* column) {
  const DbValue value = row.value(QLatin1String(column));
  if (isNull(value)) return std::nullopt;
  if (!std::holds_alternative<long long>(value)) wrongKind(column, "an integer or NULL");
  return std::get<long long>(value);
}

std::optional<double> optionalNumber(const DbRow& row, const char* column) {
  const DbValue value = row.value(QLatin1String(column));
  if (isNull(value)) return std::nullopt;
  if (std::holds_alternative<double>(value)) return std::get<double>(value);
  if (std::holds_alternative<long long>(value)) return static_cast<double>(std::get<long long>(value));
  wrongKind(column, "a number or NULL");
}

}  // namespace

bool VesselParticulars::isEmpty() const {
  return !imoNumber && !callSign && !flag && !classification && !owner && !yearBuilt && !deliveryDate && !loa && !lbp &&
         !beam && !depthMoulded && !grossTonnage && !netTonnage && !dwt && !summerDraft && !lightship;
}

VesselDetails::VesselDetails(long long jobId, VesselParticulars particulars, std::optional<QString> serverId)
    : jobId_(jobId),
      serverId_(serverId ? std::move(*serverId) : UuidGenerator::generate()),
      particulars_(std::move(particulars)) {}

VesselDetails VesselDetails::fromRow(const DbRow& row) {
  const auto jobId = row.asInt(QStringLiteral("job_id"));
  if (!jobId) wrongKind("job_id", "an integer");
  const auto serverId = row.asText(QStringLiteral("server_id"));
  if (!serverId) wrongKind("server_id", "a text");

  VesselParticulars p;
  p.imoNumber = optionalText(row, "imo_number");
  p.callSign = optionalText(row, "call_sign");
  p.flag = optionalText(row, "flag");
  p.classification = optionalText(row, "classification");
  p.owner = optionalText(row, "owner");
  p.yearBuilt = optionalInt(row, "year_built");
  p.deliveryDate = optionalText(row, "delivery_date");
  p.loa = optionalNumber(row, "loa");
  p.lbp = optionalNumber(row, "lbp");
  p.beam = optionalNumber(row, "beam");
  p.depthMoulded = optionalNumber(row, "depth_moulded");
  p.grossTonnage = optionalNumber(row, "gross_tonnage");
  p.netTonnage = optionalNumber(row, "net_tonnage");
  p.dwt = optionalNumber(row, "dwt");
  p.summerDraft = optionalNumber(row, "summer_draft");
  p.lightship = optionalNumber(row, "lightship");
  return VesselDetails(*jobId, std::move(p), *serverId);
}

}  // namespace tw
