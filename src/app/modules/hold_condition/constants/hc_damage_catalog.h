#pragma once
// The fixed catalogue of 41 damage types a finding can record, grouped in nine
// categories, each with the components it can be recorded on. Findings store
// an entry's id; everything that shows a damage type looks it up here.

#include "core/utils/coded_enum.h"
#include "modules/hold_condition/models/hc_enums.h"

#include <QString>

#include <vector>

namespace tw {

// The group a damage type belongs to; never stored, its label heads a group
// in the damage type picker.
class HcDamageCategory : public CodedEnum<HcDamageCategory> {
 public:
  enum Value : unsigned char {
    corrosion,
    deformation,
    fracture,
    coating,
    hatchAndSealing,
    fittings,
    safety,
    bilge,
    contamination
  };
  static constexpr std::array<EnumCode<Value>, 9> kCodes{{
      {corrosion, "corrosion", "Corrosion"},
      {deformation, "deformation", "Deformation"},
      {fracture, "fracture", "Fracture"},
      {coating, "coating", "Coating"},
      {hatchAndSealing, "hatch_and_sealing", "Hatch & Sealing"},
      {fittings, "fittings", "Fittings"},
      {safety, "safety", "Safety"},
      {bilge, "bilge", "Bilge"},
      {contamination, "contamination", "Contamination"},
  }};
  constexpr HcDamageCategory(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }

 private:
  Value value_;
};

struct HcDamageType {
  QString id;  // the value of `damage_type_id` in `hc_findings`
  HcDamageCategory category = HcDamageCategory::corrosion;
  QString label;
  // The components the component picker offers, in its order.
  std::vector<HcSubComponent> allowedComponents;
};

// The label of a damage type that is not in the catalogue.
inline constexpr const char* kUnknownDamageTypeLabel = "Unknown damage type";

// Every entry in picker order; built once, shared and never changed.
const std::vector<HcDamageType>& hcDamageCatalog();

// The catalogue entry with exactly this id; for any other id a new entry
// outside the catalogue: that id, corrosion, "Unknown damage type" and no
// components. Never fails.
HcDamageType hcDamageTypeById(const QString& id);

}  // namespace tw
