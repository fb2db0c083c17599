#pragma once
// The draft survey enumerations. Each value has a stored code (the text in the
// database, in bundles and in synced data); encoding is always the code, and
// each enumeration decodes a stored text by its own rule. all() lists the
// values in their order.

#include "modules/draft_survey/engine/ds_lcf_mode.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace tw {

// A job's operation, in the `survey_type` column of `jobs`.
class DsOperation {
 public:
  enum Value : unsigned char { loading, discharge };
  constexpr DsOperation(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  // Any text other than a code gives loading.
  static DsOperation fromDb(std::string_view text);
  static const std::array<DsOperation, 2>& all();

 private:
  Value value_;
};

// A job's status, in the `status` column of `jobs`.
class DsJobStatus {
 public:
  enum Value : unsigned char { active, completed, archived };
  constexpr DsJobStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  // Exact match; any other text throws std::invalid_argument
  // "Unknown DsJobStatus: <text>".
  static DsJobStatus fromStorage(std::string_view text);
  static const std::array<DsJobStatus, 3>& all();

 private:
  Value value_;
};

// A survey's kind, in the `kind` column of `ds_surveys`.
class DsSurveyKind {
 public:
  enum Value : unsigned char { initial, intermediate, finalSurvey };  // finalSurvey: "final"
  constexpr DsSurveyKind(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  // Any text other than a code gives intermediate.
  static DsSurveyKind fromDb(std::string_view text);
  static const std::array<DsSurveyKind, 3>& all();

 private:
  Value value_;
};

// How the ship lay during the survey, in the `berthing` column of `ds_job_data`.
class DsBerthing {
 public:
  enum Value : unsigned char { portSide, stbdSide, anchored };
  constexpr DsBerthing(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  // None, or any text other than a code, gives none.
  static std::optional<DsBerthing> fromDb(std::optional<std::string_view> text);
  static const std::array<DsBerthing, 3>& all();

 private:
  Value value_;
};

// Which corrections the ship's tank tables carry.
class DsTankCorrectionMode {
 public:
  enum Value : unsigned char { sounding, volume, both };
  constexpr DsTankCorrectionMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  std::string_view label() const noexcept;  // "Sounding correction", "Volume correction", "Both"
  static std::optional<DsTankCorrectionMode> fromDb(std::optional<std::string_view> text);
  static const std::array<DsTankCorrectionMode, 3>& all();

 private:
  Value value_;
};

// Unit of the tank tables' sounding corrections.
class DsTankCorrectionUnit {
 public:
  enum Value : unsigned char { mm, cm };
  constexpr DsTankCorrectionUnit(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  std::string_view code() const noexcept;
  std::string_view label() const noexcept;  // "mm", "cm"
  int unitsPerMetre() const noexcept;       // 1000, 100
  static std::optional<DsTankCorrectionUnit> fromDb(std::optional<std::string_view> text);
  static const std::array<DsTankCorrectionUnit, 2>& all();

 private:
  Value value_;
};

// A code or label as QString, for column maps and screens.
inline QString dsText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tw
