#pragma once
// One total in metric tonnes per survey and deductible category
// (ds_deductibles). Synchronous on the one connection; fails with
// "AppDatabase.initialize() has not been called." while the database is not
// open.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <map>
#include <memory>
#include <optional>

namespace tw {

class AppDatabase;
class SqliteDatabase;

class DsDeductibleRepository {
 public:
  // clock null: Clock::current() at each use; uuids null: UuidGenerator.
  DsDeductibleRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids);
  DsDeductibleRepository();  // AppDatabase::instance()

  // The survey's totals by category; rows whose code is no category are left out.
  std::map<DsDeductibleCategory::Value, double> totalsForSurvey(long long surveyId);
  // The sum over all of the survey's rows, or none when it has none.
  std::optional<double> totalDeductions(long long surveyId);
  // None deletes the category's row; a value updates it, or inserts it when
  // the survey has none.
  void setTotal(long long surveyId, DsDeductibleCategory category, std::optional<double> total);
  // setTotal through executor (inside a running transaction), stamped stamp.
  void setTotalIn(SqliteDatabase& executor, long long surveyId, DsDeductibleCategory category,
                  std::optional<double> total, const QString& stamp);

 private:
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  DsUuidSource uuids_;
};

}  // namespace tw
