#pragma once
// Reads and writes the recommendations of hold condition jobs
// (hc_recommendations) and generates them from significant and critical
// findings. Database calls are synchronous (one connection on the
// user-interface thread) and fail with "AppDatabase.initialize() has not been
// called." before the database is open.

#include "modules/hold_condition/models/hc_recommendation.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;

class HcRecommendationRepository {
 public:
  explicit HcRecommendationRepository(AppDatabase& database);

  // Urgent, high, medium, then every other stored priority (low included);
  // within each by creation instant, then id.
  std::vector<HcRecommendation> listForJob(long long jobId);

  int countForJob(long long jobId);

  // A manual recommendation (no finding); the text is stored trimmed.
  void create(long long jobId, HcRecommendationPriority priority, const QString& text, std::optional<QDate> dueBy);

  // Rewrites text, priority and due date; the link to a finding stays.
  void update(long long recommendationId, HcRecommendationPriority priority, const QString& text,
              std::optional<QDate> dueBy);

  void deleteRecommendation(long long recommendationId);

  // Adds one recommendation for every significant or critical finding of the
  // job that no recommendation of the job is linked to yet, in the findings'
  // creation order: "<damage> - <location>, <area>: <action>.", urgent for a
  // critical finding and high otherwise, all with one stamp. The linked set,
  // the candidates and the inserts share one write transaction, so two
  // generations can never cover a finding twice; all rows are added or none.
  // The number added.
  int generateFromFindings(long long jobId);

 private:
  AppDatabase& database_;
};

}  // namespace tw
