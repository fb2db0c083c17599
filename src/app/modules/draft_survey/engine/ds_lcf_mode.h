#pragma once
// How a survey states the ship's longitudinal centre of flotation (LCF).

#include <array>
#include <optional>
#include <string_view>

namespace tw {

class DsLcfMode {
 public:
  enum Value : unsigned char {
    midships,     // "midships": the LCF is given from midships, positive aft
    app,          // "app": the LCF is given from the aft perpendicular
    trimFactors,  // "trim_factors": the LCF follows from the forward and aft trim factors
  };

  constexpr DsLcfMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }

  // The stored code.
  std::string_view code() const noexcept;
  // Exact match of a stored code; none or any other text gives none.
  static std::optional<DsLcfMode> fromDb(std::optional<std::string_view> text);
  // Every value in order.
  static const std::array<DsLcfMode, 3>& all();

 private:
  Value value_;
};

}  // namespace tw
