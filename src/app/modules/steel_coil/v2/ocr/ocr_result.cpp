#include "modules/steel_coil/v2/ocr/ocr_result.h"

#include "core/utils/json.h"
#include "core/utils/outside_text.h"

#include <cmath>
#include <stdexcept>

namespace tw::coil {
namespace {

// A label value of the wrong kind; what() is the detail for the log.
class UnexpectedValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const Json* member(const Json& extracted, const char* key) {
  const auto found = extracted.find(key);
  if (found == extracted.end() || found->is_null()) return nullptr;
  return &*found;
}

[[noreturn]] void unexpected(const char* key, const Json& value, const char* expected) {
  throw UnexpectedValue(std::string("\"") + key + "\" holds " + value.type_name() + " where " + expected +
                        " is expected");
}

// Longest texts of the label fields.
constexpr qsizetype kCoilIdLimit = 100;
constexpr qsizetype kProductTypeLimit = 100;
constexpr qsizetype kManufacturerLimit = 120;
constexpr qsizetype kSpecificationLimit = 120;
constexpr qsizetype kSizeLimit = 80;
constexpr qsizetype kCoatingLimit = 60;
constexpr qsizetype kHeatNumberLimit = 60;

std::optional<QString> text(const Json& extracted, const char* key, qsizetype maxLength) {
  const Json* value = member(extracted, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) unexpected(key, *value, "text");
  return cleanOutsideText(QString::fromStdString(value->get<std::string>()), maxLength);
}

std::optional<double> number(const Json& extracted, const char* key) {
  const Json* value = member(extracted, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) unexpected(key, *value, "a number");
  const double read = value->get<double>();
  if (!std::isfinite(read)) throw UnexpectedValue(std::string("\"") + key + "\" holds a non-finite number");
  return read;
}

}  // namespace

OcrResult OcrResult::failure(const std::optional<QString>& message, const std::optional<QString>& detail) {
  OcrResult result;
  result.status = CaptureStatus::failed;
  result.message = message && !message->isEmpty() ? *message : kDefaultMessage;
  result.detail = detail;
  return result;
}

OcrResult OcrResult::fromExtracted(const Json& extracted) {
  OcrResult result;
  try {
    result.coilId = text(extracted, "coil_id", kCoilIdLimit);
    result.netMassKg = number(extracted, "net_mass_kg");
    result.grossMassKg = number(extracted, "gross_mass_kg");
    result.productType = text(extracted, "product_type", kProductTypeLimit);
    result.manufacturer = text(extracted, "manufacturer", kManufacturerLimit);
    result.specification = text(extracted, "specification", kSpecificationLimit);
    result.sizeMm = text(extracted, "size_mm", kSizeLimit);
    result.coatingCode = text(extracted, "coating_code", kCoatingLimit);
    result.heatNumber = text(extracted, "heat_number", kHeatNumberLimit);
  } catch (const UnexpectedValue& e) {
    return failure(kUnexpectedDataMessage, QString::fromStdString(e.what()));
  }
  const bool complete = result.coilId && result.netMassKg && result.grossMassKg && result.productType &&
                        result.manufacturer && result.specification && result.sizeMm && result.coatingCode &&
                        result.heatNumber;
  result.status = complete ? CaptureStatus::success : CaptureStatus::partial;
  if (result.netMassKg && !Coil::isPlausibleMassKg(*result.netMassKg))
    result.flaggedFields.insert(QStringLiteral("netMassKg"));
  if (result.grossMassKg && !Coil::isPlausibleMassKg(*result.grossMassKg))
    result.flaggedFields.insert(QStringLiteral("grossMassKg"));
  return result;
}

}  // namespace tw::coil
