#include "modules/steel_coil/v2/models/coil.h"

#include "core/database/row_reader.h"
#include "core/utils/json.h"

#include <stdexcept>
#include <string>

namespace tw::coil {

Json SelectedIssue::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["sub"] = sub ? Json(sub->toStdString()) : Json(nullptr);
  return json;
}

SelectedIssue SelectedIssue::fromJson(const Json& json) {
  if (!json.is_object()) throw RowTypeError("SelectedIssue: an issue must be a JSON object");
  const auto id = json.find("id");
  if (id == json.end() || !id->is_string()) throw RowTypeError("SelectedIssue: \"id\" must be text");
  SelectedIssue issue;
  issue.id = QString::fromStdString(id->get<std::string>());
  const auto sub = json.find("sub");
  if (sub != json.end() && !sub->is_null()) {
    if (!sub->is_string()) throw RowTypeError("SelectedIssue: \"sub\" must be text or null");
    issue.sub = QString::fromStdString(sub->get<std::string>());
  }
  return issue;
}

std::optional<QString> Coil::encodeIssues(const QList<SelectedIssue>& issues) {
  if (issues.isEmpty()) return std::nullopt;
  Json array = Json::array();
  for (const SelectedIssue& issue : issues) array.push_back(issue.toJson());
  return QString::fromStdString(dumpJson(array));
}

QList<SelectedIssue> Coil::decodeIssues(const std::optional<QString>& stored) {
  QList<SelectedIssue> issues;
  if (!stored || stored->isEmpty()) return issues;
  const std::optional<Json> json = tryParseJson(stored->toStdString());
  if (!json || !json->is_array()) throw RowTypeError("Coil: column \"issues\" holds no issue list");
  issues.reserve(static_cast<qsizetype>(json->size()));
  for (const Json& item : *json) issues << SelectedIssue::fromJson(item);
  return issues;
}

Coil Coil::fromRow(const DbRow& row) {
  const RowReader r(row, "Coil");
  Coil coil;
  coil.id = r.requiredInt("id");
  coil.jobId = r.requiredInt("job_id");
  coil.sequenceNum = r.requiredInt("sequence_num");
  coil.barcode = r.text("barcode");
  coil.productType = ProductType::fromDb(r.text("product_type"));
  coil.productTypeOther = r.text("product_type_other");
  coil.netMassKg = r.real("net_mass_kg");
  coil.grossMassKg = r.real("gross_mass_kg");
  coil.manufacturer = r.text("manufacturer");
  coil.specification = r.text("specification");
  coil.sizeMm = r.text("size_mm");
  coil.coatingCode = r.text("coating_code");
  coil.heatNumber = r.text("heat_number");
  coil.issues = decodeIssues(r.text("issues"));
  coil.silverNitrateTest = SilverNitrateResult::fromDb(r.text("silver_nitrate_test"));
  coil.captureStatus = CaptureStatus::fromDb(r.text("capture_status"));
  coil.notes = r.text("notes");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  return coil;
}

CoilPhoto CoilPhoto::fromRow(const DbRow& row) {
  const RowReader r(row, "CoilPhoto");
  CoilPhoto photo;
  photo.id = r.requiredInt("id");
  r.requiredInt("coil_id");
  photo.filepath = r.requiredText("filepath");
  photo.photoType = CoilPhotoType::fromDb(r.requiredText("photo_type"));
  photo.caption = r.text("caption");
  r.requiredDateTime("created_at");
  return photo;
}

CoilPhotoPages photoPagesOf(const QList<CoilPhoto>& photos) {
  CoilPhotoPages pages;
  for (const CoilPhoto& photo : photos) {
    pages.paths << photo.filepath;
    pages.captions << photo.caption;
  }
  return pages;
}

}  // namespace tw::coil
