#pragma once
// The draft survey enumerations. Each value has a stored code (the text in the
// database, in bundles and in synced data); encoding is always the code, and
// each enumeration decodes a stored text by its own rule (fromDb). all() lists
// the values in their order.

#include "core/utils/coded_enum.h"
#include "modules/draft_survey/engine/ds_lcf_mode.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tw {

// A job's operation, in the `survey_type` column of `jobs`.
class DsOperation : public CodedEnum<DsOperation> {
 public:
  enum Value : unsigned char { loading, discharge };
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{loading, "loading"}, {discharge, "discharge"}}};
  constexpr DsOperation(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives loading.
  static DsOperation fromDb(std::string_view text) { return lookup(text).value_or(loading); }

 private:
  Value value_;
};

// A job's status, in the `status` column of `jobs`.
class DsJobStatus : public CodedEnum<DsJobStatus> {
 public:
  enum Value : unsigned char { active, completed, archived };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{active, "active"}, {completed, "completed"}, {archived, "archived"}}};
  constexpr DsJobStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument
  // "Unknown DsJobStatus: <text>".
  static DsJobStatus fromDb(std::string_view text) { return require(text, "DsJobStatus"); }

 private:
  Value value_;
};

// A survey's kind, in the `kind` column of `ds_surveys`.
class DsSurveyKind : public CodedEnum<DsSurveyKind> {
 public:
  enum Value : unsigned char { initial, intermediate, finalSurvey };  // finalSurvey: "final"
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{initial, "initial"}, {intermediate, "intermediate"}, {finalSurvey, "final"}}};
  constexpr DsSurveyKind(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives intermediate.
  static DsSurveyKind fromDb(std::string_view text) { return lookup(text).value_or(intermediate); }

 private:
  Value value_;
};

// How the ship lay during the survey, in the `berthing` column of `ds_job_data`.
class DsBerthing : public CodedEnum<DsBerthing> {
 public:
  enum Value : unsigned char { portSide, stbdSide, anchored };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{portSide, "port_side"}, {stbdSide, "stbd_side"}, {anchored, "anchored"}}};
  constexpr DsBerthing(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // None, or any text other than a code, gives none.
  static std::optional<DsBerthing> fromDb(std::optional<std::string_view> text) { return lookup(text); }

 private:
  Value value_;
};

// Which corrections the ship's tank tables carry.
class DsTankCorrectionMode : public CodedEnum<DsTankCorrectionMode> {
 public:
  enum Value : unsigned char { sounding, volume, both };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{sounding, "sounding", "Sounding correction"}, {volume, "volume", "Volume correction"}, {both, "both", "Both"}}};
  constexpr DsTankCorrectionMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  static std::optional<DsTankCorrectionMode> fromDb(std::optional<std::string_view> text) { return lookup(text); }

 private:
  Value value_;
};

// Unit of the tank tables' sounding corrections.
class DsTankCorrectionUnit : public CodedEnum<DsTankCorrectionUnit> {
 public:
  enum Value : unsigned char { mm, cm };
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{mm, "mm", "mm"}, {cm, "cm", "cm"}}};
  constexpr DsTankCorrectionUnit(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  int unitsPerMetre() const noexcept { return value_ == cm ? 100 : 1000; }
  static std::optional<DsTankCorrectionUnit> fromDb(std::optional<std::string_view> text) { return lookup(text); }

 private:
  Value value_;
};

// A category of weights on board that is subtracted from the displacement, in
// the `category` column of the deductible tables. Ballast and fresh water are
// measured through tanks; the others are declared totals. all() is the order of
// every loop over categories.
class DsDeductibleCategory : public CodedEnum<DsDeductibleCategory> {
 public:
  enum Value : unsigned char { ballast, freshWater, ifo, mdo, lube, sludge, other };
  static constexpr std::array<EnumCode<Value>, 7> kCodes{{{ballast, "ballast", "Ballast"},
                                                          {freshWater, "fresh_water", "Fresh Water"},
                                                          {ifo, "ifo", "IFO"},
                                                          {mdo, "mdo", "MDO"},
                                                          {lube, "lube", "Lub Oil"},
                                                          {sludge, "sludge", "Sludge"},
                                                          {other, "other", "Other"}}};
  constexpr DsDeductibleCategory(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // None for any text other than a code: readers skip such rows.
  static std::optional<DsDeductibleCategory> fromDb(const std::optional<QString>& text) { return lookup(text); }

 private:
  Value value_;
};

// How ballast densities are entered: one for all tanks, or one per tank.
class DsTankDensityMode : public CodedEnum<DsTankDensityMode> {
 public:
  enum Value : unsigned char { common, individual };
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{common, "common"}, {individual, "individual"}}};
  constexpr DsTankDensityMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // A missing or unknown code gives individual.
  static DsTankDensityMode fromDb(const std::optional<QString>& text) { return lookup(text).value_or(individual); }

 private:
  Value value_;
};

// A code or label as QString, for column maps and screens.
inline QString dsText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tw
