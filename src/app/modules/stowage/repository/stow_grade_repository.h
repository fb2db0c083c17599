#pragma once
// A stowage job's cargo grades (`stow_grades`).

#include "modules/stowage/models/stow_grade.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;

class StowGradeRepository {
 public:
  explicit StowGradeRepository(AppDatabase& database);
  StowGradeRepository();  // AppDatabase::instance()

  // By sort order, then id.
  std::vector<StowGrade> gradesForJob(long long jobId);
  // The name is stored trimmed; returns the new id.
  long long insertGrade(long long jobId, const QString& name, std::uint32_t colour,
                        std::optional<double> assumedSfM3PerMt, long long sortOrder);
  // Always writes the trimmed name and the colour. The factor: NULL when
  // clearFactor is set, else the given one, else the stored one is kept.
  void updateGrade(long long gradeId, const QString& name, std::uint32_t colour, std::optional<double> assumedSfM3PerMt,
                   bool clearFactor);
  // Its entries in every hold and both datasets go with it through the cascade.
  void deleteGrade(long long gradeId);
  // Entries of both datasets, empty ones included.
  long long entryCountForGrade(long long gradeId);

 private:
  AppDatabase& database_;
};

}  // namespace tw
