#pragma once
// How a survey's ballast densities are entered (ds_tank_density_settings):
// one common density for all ballast tanks, or one per tank. Synchronous on
// the one connection; fails with "AppDatabase.initialize() has not been
// called." while the database is not open.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_tank_density_setting.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <memory>
#include <optional>

namespace tw {

class AppDatabase;

class DsTankDensityRepository {
 public:
  // clock null: Clock::current() at each use; uuids null: UuidGenerator;
  // deviceLabel null: the program's device label.
  DsTankDensityRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids,
                          DsDeviceLabelSource deviceLabel);
  DsTankDensityRepository();  // AppDatabase::instance()

  // The survey's ballast setting; individual with no density when it has no
  // ballast row (surveys made by the survey repository start as common).
  DsTankDensitySetting settingFor(long long surveyId);
  // Stores the ballast mode; a stored common density stays.
  void setMode(long long surveyId, DsTankDensityMode mode);
  // Stores ballast mode common with this density, gives every ballast tank
  // with a volume this density and volume × density as weight, recomputes the
  // ballast total when a tank changed, and logs "Ballast common density" when
  // the density differs from the stored one.
  void applyCommonDensity(long long surveyId, double density);
  // Copies the source's settings of known categories (unknown modes read as
  // individual), or seeds the default when there is no source or it has no rows.
  void seedForNewSurvey(long long surveyId, std::optional<long long> sourceSurveyId);
  // Ballast mode common with no density.
  void seedDefaultForNewSurvey(long long surveyId);

 private:
  // Updates the category's row (mode, updated_at, and common_density only when
  // writeDensity), else inserts one.
  void upsert(long long surveyId, DsDeductibleCategory category, DsTankDensityMode mode,
              std::optional<double> commonDensity = std::nullopt, bool writeDensity = false);

  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  DsUuidSource uuids_;
  DsDeductibleTankRepository tanks_;
  DsEntryLogRepository log_;
};

}  // namespace tw
