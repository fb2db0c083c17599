#pragma once
// The surveys of draft survey jobs (ds_surveys): one initial and one final
// survey made on demand, any number of interim surveys between them, each new
// survey seeded from the job's most recently edited one. Synchronous on the
// one connection; fails with "AppDatabase.initialize() has not been called."
// while the database is not open.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"
#include "modules/draft_survey/repository/ds_tank_density_repository.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class SqliteDatabase;

class DsSurveyRepository {
 public:
  static constexpr long long kInitialSequence = 0;
  static constexpr long long kFinalSequence = 1000000;

  // clock null: Clock::current() at each use; uuids null: UuidGenerator;
  // deviceLabel null: the program's device label.
  DsSurveyRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids,
                     DsDeviceLabelSource deviceLabel);
  DsSurveyRepository();  // AppDatabase::instance()

  // The survey's data columns, in the order a copy takes them over: what
  // updateFields accepts.
  static const QStringList& dataColumns();

  // The position of an interim survey among the job's interims, from 1: the
  // number of them whose sequence is at most the given one. Every screen and
  // the certificate number interims with this.
  static int interimNumber(SqliteDatabase& db, long long jobId, long long sequence);
  int interimNumberOf(const DsSurvey& survey);
  // "Initial", "Final", or "Interim " and the interim number.
  QString labelOf(const DsSurvey& survey);

  // Initial, the interims by sequence, then final.
  std::vector<DsSurvey> surveysForJob(long long jobId);
  std::optional<DsSurvey> surveyById(long long surveyId);

  // The job's initial or final survey, made when it has none (a series of
  // statements, not one transaction). std::invalid_argument for intermediate.
  DsSurvey ensurePinnedSurvey(long long jobId, DsSurveyKind kind);
  DsSurvey addInterim(long long jobId);
  // The highest interim sequence of the job plus 1, or 1; never reused downwards.
  long long nextInterimSequence(long long jobId);

  // Copies the survey with its totals, tanks and density settings as a new
  // interim survey of its job in one transaction and logs "survey_copied" on
  // the job. std::logic_error "Survey <id> no longer exists" when it is gone.
  DsSurvey copyAsInterim(long long surveyId);

  // Writes the given columns and updated_at. A name outside dataColumns
  // throws std::invalid_argument before anything is written; values are bound.
  void updateFields(long long surveyId, const DbRow& fields);
  // Its totals, tanks, density settings and log rows go with it.
  void deleteSurvey(long long surveyId);

  // Whether the midships LCF of the job's most recently updated other survey
  // with a midships LCF other than 0 lies aft (above 0); none without one.
  std::optional<bool> latestMidshipsLcfIsAft(long long jobId, long long excludedSurveyId);

  DsDeductibleTankRepository& tanks() { return tanks_; }
  DsTankDensityRepository& densities() { return densities_; }
  DsDeductibleRepository& deductibles() { return deductibles_; }
  DsEntryLogRepository& entryLog() { return log_; }

 private:
  DsSurvey createSurvey(long long jobId, DsSurveyKind kind, long long sequence);

  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  DsUuidSource uuids_;
  DsDeductibleTankRepository tanks_;
  DsTankDensityRepository densities_;
  DsDeductibleRepository deductibles_;
  DsEntryLogRepository log_;
};

}  // namespace tw
