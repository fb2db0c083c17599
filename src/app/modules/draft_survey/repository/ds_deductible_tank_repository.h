#pragma once
// The sounded tanks of a survey (ds_deductible_tanks), with each category's
// total kept in step with the weights of its non-empty tanks. A job's surveys
// share one list of tank names: adding, renaming or deleting a tank on one
// survey does the same on the job's other surveys. Synchronous on the one
// connection; fails with "AppDatabase.initialize() has not been called."
// while the database is not open.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_deductible_tank.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tw {

class AppDatabase;
class SqliteDatabase;

// What is entered for a tank besides its name: the sounding and its
// correction, volume, density and weight, and the tank table values read.
struct DsTankReading {
  std::optional<double> soundingM;
  std::optional<double> soundingCorrectionM;
  std::optional<double> volumeM3;
  std::optional<double> density;
  double weightMt = 0;
  std::optional<double> tableDivision;
  std::optional<double> tableTrim1;
  std::optional<double> tableTrim2;
  std::optional<double> volFloorT1;
  std::optional<double> volFloorT2;
  std::optional<double> volCeilT1;
  std::optional<double> volCeilT2;
  std::optional<double> corrFloorT1;
  std::optional<double> corrFloorT2;
  std::optional<double> corrCeilT1;
  std::optional<double> corrCeilT2;
};

class DsDeductibleTankRepository {
 public:
  // clock null: Clock::current() at each use; uuids null: UuidGenerator.
  DsDeductibleTankRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids);
  DsDeductibleTankRepository();  // AppDatabase::instance()

  // The 25 tanks of the standard list (ballast, then fresh water), in order.
  static const std::vector<std::pair<DsDeductibleCategory, QString>>& standardRoster();
  // The columns updateTank accepts.
  static const QStringList& writableColumns();

  DsDeductibleRepository& deductibles() { return deductibles_; }

  // In id order.
  std::vector<DsDeductibleTank> tanksFor(long long surveyId, DsDeductibleCategory category);

  // Adds each tank of the standard list that the survey lacks (same category
  // and exact name) as an empty tank; totals are left alone.
  void seedStandardRoster(long long surveyId);
  // Gives the target an empty tank for every tank of the source of a known
  // category, in the source's order; names already on the target are not
  // checked and totals are left alone.
  void seedRosterFrom(long long sourceSurveyId, long long targetSurveyId);

  // Stores the tank under its trimmed name and adds an empty namesake to every
  // other survey of the job that lacks one. The category total of the survey
  // is recomputed only when the new tank is not empty. Returns the row read back.
  DsDeductibleTank addTank(long long jobId, long long surveyId, DsDeductibleCategory category, const QString& tankName,
                           const DsTankReading& reading);
  // Writes the given columns and updated_at to the tank. A changed tank_name
  // (stored as given) renames the namesakes on the job's other surveys. The
  // survey's category total is recomputed when the tank was or is not empty.
  // A column outside writableColumns throws std::invalid_argument before
  // anything is written; a tank that is gone changes nothing.
  void updateTank(long long tankId, long long jobId, long long surveyId, DsDeductibleCategory category,
                  const DbRow& columns);
  // Removes the tank and its namesakes of the category on every survey of the
  // job; a survey's total is recomputed only where a removed tank was not empty.
  void deleteTank(long long tankId, long long jobId, DsDeductibleCategory category);

  // The density of the same-named tank on the job's nearest earlier survey
  // (the highest survey id below surveyId) that has one; none otherwise.
  std::optional<double> inheritedDensity(DsDeductibleCategory category, long long jobId, long long surveyId,
                                         const QString& tankName);

  // Recomputes the survey's ballast total from its non-empty ballast tanks.
  void syncCategoryTotal(long long surveyId);

  // Replaces the target's totals, tanks and density settings with copies of the
  // source's in one transaction; categories with non-empty tanks get their sum
  // as total, the others keep the copied total. Logs "deductibles_copied" on
  // the target. Nothing happens when source and target are the same survey.
  void copyDeductiblesFrom(long long sourceSurveyId, const QString& sourceLabel, long long targetSurveyId);

 private:
  // Sets the total of the category to the weight sum of its non-empty tanks,
  // or removes it when there are none.
  void syncTotal(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category, const QString& stamp);
  void insertEmptyTank(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category, const QString& name,
                       const QString& stamp);
  bool hasTank(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category, const QString& name);
  std::optional<DsDeductibleTank> tankById(SqliteDatabase& db, long long tankId);

  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  DsUuidSource uuids_;
  DsDeductibleRepository deductibles_;
};

}  // namespace tw
