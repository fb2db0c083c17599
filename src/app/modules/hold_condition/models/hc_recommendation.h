#pragma once
// A recommendation closing a hold condition report: typed in by the surveyor
// (no finding) or generated from a significant or critical finding, which it
// then stays linked to. Read from one row of `hc_recommendations`.

#include "core/database/db_value.h"
#include "core/utils/coded_enum.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string_view>

namespace tw {

// How urgent a recommendation is, in `priority` of `hc_recommendations`.
class HcRecommendationPriority : public CodedEnum<HcRecommendationPriority> {
 public:
  enum Value : unsigned char { low, medium, high, urgent };
  static constexpr std::array<EnumCode<Value>, 4> kCodes{{
      {low, "low", "Low"},
      {medium, "medium", "Medium"},
      {high, "high", "High"},
      {urgent, "urgent", "Urgent"},
  }};
  constexpr HcRecommendationPriority(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives medium.
  static HcRecommendationPriority fromDb(std::string_view text) { return lookup(text).value_or(medium); }

 private:
  Value value_;
};

struct HcRecommendation {
  long long id = 0;
  std::optional<long long> findingId;  // none for a manual recommendation
  QString text;
  HcRecommendationPriority priority = HcRecommendationPriority::medium;
  std::optional<QDate> dueBy;

  // Requires id and job_id (integers), text, priority, server_id, created_at
  // and updated_at (texts, the stamps ISO-8601); due_by, when text, must
  // parse. Throws RowTypeError or RowFormatError otherwise. An unknown
  // priority reads as medium.
  static HcRecommendation fromRow(const DbRow& row);
};

}  // namespace tw
