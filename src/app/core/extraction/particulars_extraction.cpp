#include "core/extraction/particulars_extraction.h"

#include "core/utils/json.h"
#include "core/utils/outside_text.h"

#include <cmath>
#include <limits>

namespace tw {
namespace {

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Cleaned of control and direction characters and cut to the field's length
// before it is trimmed and judged blank.
std::optional<QString> textValue(const Json& object, const char* key, qsizetype maxLength) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = cleanOutsideText(QString::fromStdString(value->get<std::string>()), maxLength);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<double> numberValue(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// Truncated toward zero; a value that is not finite or lies outside the
// signed 64-bit range has no whole number.
std::optional<long long> wholeNumberValue(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto u = value->get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(u);
  }
  if (value->is_number_integer()) return value->get<long long>();
  const double truncated = std::trunc(value->get<double>());
  // 2^63 is exactly representable; every double below it fits.
  if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<long long>(truncated);
}

struct Range {
  const char* field;
  double low;
  double high;
};

}  // namespace

ParticularsExtraction mapParticularsPayload(const Json& extracted) {
  ParticularsExtraction out;
  out.vesselName = textValue(extracted, "vessel_name", text_limits::kVesselName);
  out.imoNumber = textValue(extracted, "imo_number", text_limits::kImoNumber);
  out.callSign = textValue(extracted, "call_sign", text_limits::kCallSign);
  out.flag = textValue(extracted, "flag", text_limits::kFlag);
  out.classification = textValue(extracted, "classification", text_limits::kClassification);
  out.owner = textValue(extracted, "owner", text_limits::kOwner);
  out.yearBuilt = wholeNumberValue(extracted, "year_built");
  out.loa = numberValue(extracted, "loa");
  out.lbp = numberValue(extracted, "lbp");
  out.beam = numberValue(extracted, "beam");
  out.depthMoulded = numberValue(extracted, "depth_moulded");
  out.grossTonnage = numberValue(extracted, "gross_tonnage");
  out.netTonnage = numberValue(extracted, "net_tonnage");
  out.dwt = numberValue(extracted, "dwt");
  out.lightship = numberValue(extracted, "lightship");
  out.summerDraft = numberValue(extracted, "summer_draft");
  return out;
}

bool isValidImoNumber(const QString& text) {
  if (text.size() != 7) return false;
  int digits[7];
  for (int i = 0; i < 7; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') return false;
    digits[i] = c - u'0';
  }
  if (digits[0] < 5) return false;  // below 5000000
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += (7 - i) * digits[i];
  return sum % 10 == digits[6];
}

ParticularsExtraction validateParticulars(const ParticularsExtraction& extraction) {
  ParticularsExtraction out = extraction;
  if (out.imoNumber && !isValidImoNumber(*out.imoNumber)) out.imoNumber.reset();

  auto flagPair = [&out](const char* first, const char* second) {
    out.flaggedFields.insert(QString::fromLatin1(first));
    out.flaggedFields.insert(QString::fromLatin1(second));
  };
  const auto& e = extraction;
  if (e.grossTonnage && e.netTonnage && *e.grossTonnage < *e.netTonnage) flagPair("grossTonnage", "netTonnage");
  if (e.lightship && e.dwt && *e.lightship >= *e.dwt) flagPair("lightship", "dwt");
  if (e.loa && e.lbp && *e.loa <= *e.lbp) flagPair("loa", "lbp");
  if (e.loa && e.beam && *e.loa <= *e.beam) flagPair("loa", "beam");
  if (e.depthMoulded && e.summerDraft && *e.depthMoulded <= *e.summerDraft) flagPair("depthMoulded", "summerDraft");

  const std::optional<double> year = e.yearBuilt ? std::optional<double>(double(*e.yearBuilt)) : std::nullopt;
  const std::pair<Range, std::optional<double>> ranges[] = {
      {{"yearBuilt", 1950, 2035}, year},
      {{"grossTonnage", 50, 500000}, e.grossTonnage},
      {{"netTonnage", 50, 500000}, e.netTonnage},
      {{"dwt", 100, 900000}, e.dwt},
      {{"lightship", 100, 300000}, e.lightship},
      {{"summerDraft", 1, 30}, e.summerDraft},
      {{"loa", 20, 500}, e.loa},
      {{"lbp", 15, 490}, e.lbp},
      {{"beam", 3, 75}, e.beam},
      {{"depthMoulded", 2, 45}, e.depthMoulded},
  };
  for (const auto& [range, value] : ranges) {
    // Written so that a value that is not a number is flagged too.
    if (value && !(*value >= range.low && *value <= range.high))
      out.flaggedFields.insert(QString::fromLatin1(range.field));
  }
  return out;
}

}  // namespace tw
