#pragma once
// The enumerations of a steel coil job, each stored as a fixed code in the
// `jobs` table (and, for the product type, in `coils`).

#include "core/utils/coded_enum.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tw::coil {

// The product of a coil, also a job's default product.
class ProductType : public CodedEnum<ProductType> {
 public:
  enum Value : unsigned char { cr, hr, other };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{{{cr, "CR"}, {hr, "HR"}, {other, "Other"}}};
  constexpr ProductType(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact, case-sensitive match; none, or any other text, gives none.
  static std::optional<ProductType> fromDb(const std::optional<QString>& text) { return lookup(text); }

 private:
  Value value_;
};

// How a job captures its coils: by barcode or by reading the label photo.
class JobMode : public CodedEnum<JobMode> {
 public:
  enum Value : unsigned char { barcode, data };
  static constexpr std::array<EnumCode<Value>, 2> kCodes{{{barcode, "barcode"}, {data, "data"}}};
  constexpr JobMode(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument "Unknown JobMode: <text>".
  static JobMode fromDb(const QString& text) { return require(text, "JobMode"); }

 private:
  Value value_;
};

class JobStatus : public CodedEnum<JobStatus> {
 public:
  enum Value : unsigned char { active, completed, archived };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{active, "active"}, {completed, "completed"}, {archived, "archived"}}};
  constexpr JobStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument "Unknown JobStatus: <text>".
  static JobStatus fromDb(const QString& text) { return require(text, "JobStatus"); }

 private:
  Value value_;
};

}  // namespace tw::coil
