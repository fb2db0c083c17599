#include "modules/draft_survey/repository/ds_survey_child_rows.h"

#include "core/database/sqlite_database.h"

#include <stdexcept>

namespace tw {

int copySurveyChildRows(SqliteDatabase& txn, const QString& table, long long sourceSurveyId, long long targetSurveyId,
                        const DsUuidSource& uuids, const std::optional<QString>& stamp) {
  static const QStringList kChildTables = {QStringLiteral("ds_deductibles"), QStringLiteral("ds_deductible_tanks"),
                                           QStringLiteral("ds_tank_density_settings")};
  if (!kChildTables.contains(table)) {
    throw std::invalid_argument("\"" + table.toStdString() + "\" is not a table of survey rows");
  }
  const std::vector<DbRow> rows =
      txn.query(QStringLiteral("SELECT * FROM %1 WHERE survey_id = ? ORDER BY id").arg(table), {sourceSurveyId});
  for (const DbRow& row : rows) {
    DbRow copy;
    for (const auto& [column, value] : row.columns()) {
      if (column == QLatin1String("id")) continue;
      if (column == QLatin1String("server_id")) {
        copy.append(column, dsNewUuid(uuids));
      } else if (column == QLatin1String("survey_id")) {
        copy.append(column, targetSurveyId);
      } else if (stamp && (column == QLatin1String("created_at") || column == QLatin1String("updated_at"))) {
        copy.append(column, *stamp);
      } else {
        copy.append(column, value);
      }
    }
    txn.insert(table, copy);
  }
  return static_cast<int>(rows.size());
}

}  // namespace tw
