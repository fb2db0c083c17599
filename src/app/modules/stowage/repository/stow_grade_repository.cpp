#include "modules/stowage/repository/stow_grade_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"

namespace tw {
namespace {

DbValue optionalReal(std::optional<double> value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

}  // namespace

StowGradeRepository::StowGradeRepository(AppDatabase& database) : database_(database) {}

StowGradeRepository::StowGradeRepository() : StowGradeRepository(AppDatabase::instance()) {}

std::vector<StowGrade> StowGradeRepository::gradesForJob(long long jobId) {
  return queryAll<StowGrade>(database_.database(),
                             QStringLiteral("SELECT * FROM stow_grades WHERE job_id = ? ORDER BY sort_order, id"),
                             {jobId});
}

long long StowGradeRepository::insertGrade(long long jobId, const QString& name, std::uint32_t colour,
                                           std::optional<double> assumedSfM3PerMt, long long sortOrder) {
  const QString now = QString::fromStdString(isoUtcNow());
  return database_.database().insert(QStringLiteral("stow_grades"),
                                     DbRow({{QStringLiteral("job_id"), jobId},
                                            {QStringLiteral("server_id"), UuidGenerator::generate()},
                                            {QStringLiteral("name"), name.trimmed()},
                                            {QStringLiteral("colour"), static_cast<long long>(colour)},
                                            {QStringLiteral("assumed_sf_m3_per_mt"), optionalReal(assumedSfM3PerMt)},
                                            {QStringLiteral("sort_order"), sortOrder},
                                            {QStringLiteral("created_at"), now},
                                            {QStringLiteral("updated_at"), now}}));
}

void StowGradeRepository::updateGrade(long long gradeId, const QString& name, std::uint32_t colour,
                                      std::optional<double> assumedSfM3PerMt, bool clearFactor) {
  DbRow values({{QStringLiteral("updated_at"), QString::fromStdString(isoUtcNow())},
                {QStringLiteral("name"), name.trimmed()},
                {QStringLiteral("colour"), static_cast<long long>(colour)}});
  if (clearFactor) {
    values.append(QStringLiteral("assumed_sf_m3_per_mt"), DbNull{});
  } else if (assumedSfM3PerMt) {
    values.append(QStringLiteral("assumed_sf_m3_per_mt"), *assumedSfM3PerMt);
  }
  database_.database().update(QStringLiteral("stow_grades"), values, QStringLiteral("id = ?"), {gradeId});
}

void StowGradeRepository::deleteGrade(long long gradeId) {
  database_.database().execute(QStringLiteral("DELETE FROM stow_grades WHERE id = ?"), {gradeId});
}

long long StowGradeRepository::entryCountForGrade(long long gradeId) {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM stow_entries WHERE grade_id = ?"), {gradeId});
  return row ? row->asInt(QStringLiteral("c")).value_or(0) : 0;
}

}  // namespace tw
