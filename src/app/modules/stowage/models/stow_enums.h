#pragma once
// The stowage enumerations. Each value has a stored code; each enumeration
// decodes a stored text by its own rule (fromDb). text() is the form logs
// show: the enumeration's name, a point and the value's name
// ("StowDataset.finalData").

#include "core/utils/coded_enum.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tw {

// A stowage job's status, in the `status` column of `jobs`.
class StowJobStatus : public CodedEnum<StowJobStatus> {
 public:
  enum Value : unsigned char { active, completed, archived };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{active, "active"}, {completed, "completed"}, {archived, "archived"}}};
  constexpr StowJobStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument
  // "Unknown StowJobStatus: <text>".
  static StowJobStatus fromDb(std::string_view text) { return require(text, "StowJobStatus"); }
  QString text() const;

 private:
  Value value_;
};

// Which of a job's two sets of tonnages an entry belongs to.
class StowDataset : public CodedEnum<StowDataset> {
 public:
  enum Value : unsigned char { plan, finalData };  // finalData: "final"
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{plan, "plan"}, {finalData, "final"}}};
  constexpr StowDataset(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // The first value whose code equals the text; anything else, or none, gives
  // finalData.
  static StowDataset fromDb(std::optional<std::string_view> text) { return lookup(text).value_or(finalData); }
  static StowDataset fromDb(const std::optional<QString>& text) { return lookup(text).value_or(finalData); }
  QString text() const;

 private:
  Value value_;
};

// The unit in which a job's capacities and stowage factors are shown and typed.
class StowUnitSystem : public CodedEnum<StowUnitSystem> {
 public:
  enum Value : unsigned char { cuft, m3 };
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{cuft, "cuft"}, {m3, "m3"}}};
  constexpr StowUnitSystem(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // The matching value; anything else, or none, gives cuft.
  static StowUnitSystem fromDb(std::optional<std::string_view> text) { return lookup(text).value_or(cuft); }
  static StowUnitSystem fromDb(const std::optional<QString>& text) { return lookup(text).value_or(cuft); }
  QString text() const;

 private:
  Value value_;
};

}  // namespace tw
