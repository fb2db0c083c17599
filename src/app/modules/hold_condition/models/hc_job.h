#pragma once
// A hold condition job: one row of the shared `jobs` table whose cargo type is
// "hold_condition". Read once from its row and never changed; writers go
// through HcJobRepository with an HcJobValues.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "core/utils/coded_enum.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <optional>
#include <string_view>

namespace tw {

// A job's status, in `status` of `jobs`.
class HcJobStatus : public CodedEnum<HcJobStatus> {
 public:
  enum Value : unsigned char { active, completed, archived };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{active, "active"}, {completed, "completed"}, {archived, "archived"}}};
  constexpr HcJobStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument
  // "Unknown HcJobStatus: <text>".
  static HcJobStatus fromDb(std::string_view text) { return require(text, "HcJobStatus"); }

 private:
  Value value_;
};

// Why the survey is held, in `survey_type` of `jobs`; the code is also the
// survey type recorded with a saved report.
class HcSurveyPurpose : public CodedEnum<HcSurveyPurpose> {
 public:
  enum Value : unsigned char { onHire, offHire, preLoading, condition, insurance };
  static constexpr std::array<EnumCode<Value>, 5> kCodes{{
      {onHire, "on_hire", "On-Hire"},
      {offHire, "off_hire", "Off-Hire"},
      {preLoading, "pre_loading", "Pre-Loading"},
      {condition, "condition", "Condition"},
      {insurance, "insurance", "Insurance"},
  }};
  constexpr HcSurveyPurpose(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // None, or any text other than a code (a draft survey's "discharging"),
  // gives condition.
  static HcSurveyPurpose fromDb(const std::optional<QString>& text) { return lookup(text).value_or(condition); }

 private:
  Value value_;
};

// What the surveyor enters for a job: the values of a create or an update.
// Vessel and port are stored trimmed, blank as NULL; the name trimmed.
struct HcJobValues {
  QString name;
  QString vessel;
  QString port;
  QDate date;
  int holdCount = 0;
  HcSurveyPurpose purpose = HcSurveyPurpose::condition;
};

struct HcJob {
  long long id = 0;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  QDate date;
  HcJobStatus status = HcJobStatus::active;
  int holdCount = 1;
  HcSurveyPurpose purpose = HcSurveyPurpose::condition;
  std::optional<TimePoint> completedAt;

  // Requires id (integer), name, date, status, created_at and updated_at
  // (texts; the date and the stamps must parse); throws RowTypeError or
  // RowFormatError (core/database/row_reader.h), and std::invalid_argument
  // for a status outside the codes. A NULL hold count reads as 1, a NULL or
  // unknown purpose as condition.
  static HcJob fromRow(const DbRow& row);
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::HcJob)
