#pragma once
// How a survey states the ship's longitudinal centre of flotation (LCF).

#include "core/utils/coded_enum.h"

#include <optional>
#include <string_view>

namespace tw {

class DsLcfMode : public CodedEnum<DsLcfMode> {
 public:
  enum Value : unsigned char {
    midships,     // "midships": the LCF is given from midships, positive aft
    app,          // "app": the LCF is given from the aft perpendicular
    trimFactors,  // "trim_factors": the LCF follows from the forward and aft trim factors
  };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{midships, "midships"}, {app, "app"}, {trimFactors, "trim_factors"}}};

  constexpr DsLcfMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }

  // Exact match of a stored code; none or any other text gives none.
  static std::optional<DsLcfMode> fromDb(std::optional<std::string_view> text) { return lookup(text); }

 private:
  Value value_;
};

}  // namespace tw
