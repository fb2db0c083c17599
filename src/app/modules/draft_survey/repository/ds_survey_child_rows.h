#pragma once
// Copies the rows that hang off a survey (totals, tanks, density settings)
// from one survey to another.

#include "modules/draft_survey/repository/ds_stamps.h"

#include <QString>

#include <optional>

namespace tw {

class SqliteDatabase;

// Copies every row of table whose survey_id is sourceSurveyId, in id order,
// to targetSurveyId: each copy gets a new id, a new server_id from uuids and
// the target as survey_id; created_at and updated_at become stamp when one is
// given; every other column keeps its value. Returns the number of rows
// copied. table must be "ds_deductibles", "ds_deductible_tanks" or
// "ds_tank_density_settings" (std::invalid_argument otherwise). Meant to run
// inside the caller's transaction.
int copySurveyChildRows(SqliteDatabase& txn, const QString& table, long long sourceSurveyId, long long targetSurveyId,
                        const DsUuidSource& uuids = {}, const std::optional<QString>& stamp = std::nullopt);

}  // namespace tw
