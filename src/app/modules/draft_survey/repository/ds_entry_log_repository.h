#pragma once
// The entry log: every change of a survey's or a job's recorded values, with
// the values before and after, when, and on which computer. Rows are only
// ever added. Synchronous on the one connection; fails with "AppDatabase.
// initialize() has not been called." while the database is not open.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class SqliteDatabase;

// The label of this computer, or none while it is not known yet.
using DsDeviceLabelSource = std::function<std::optional<QString>()>;

// A field's text after and before a change; none where the field had no value.
struct DsLoggedValues {
  std::optional<QString> newValue;
  std::optional<QString> oldValue;
};

// What a row belongs to: exactly one of the two is to be given (the table
// rejects both and neither).
struct DsLogOwner {
  std::optional<long long> jobId;
  std::optional<long long> surveyId;

  static DsLogOwner job(long long id) { return {id, std::nullopt}; }
  static DsLogOwner survey(long long id) { return {std::nullopt, id}; }
};

class DsEntryLogRepository {
 public:
  // clock null: Clock::current() at each use; deviceLabel null: the label last
  // fetched by DeviceLabel::instance() (none before the first fetch).
  DsEntryLogRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsDeviceLabelSource deviceLabel);
  DsEntryLogRepository();  // AppDatabase::instance()

  // logChangeIn on the open database.
  void logChange(const QString& fieldKey, const DsLoggedValues& values, const DsLogOwner& owner);
  // Inserts one row through executor (the database, or the database inside a
  // running transaction), stamped now and with the current device label.
  void logChangeIn(SqliteDatabase& executor, const QString& fieldKey, const DsLoggedValues& values,
                   const DsLogOwner& owner);

  // Newest first (by id).
  std::vector<DsEntryLogEntry> entriesForSurvey(long long surveyId);
  // The rows logged on the job itself, newest first; its surveys' rows are not included.
  std::vector<DsEntryLogEntry> entriesForJob(long long jobId);

 private:
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  DsDeviceLabelSource deviceLabel_;
};

}  // namespace tw
