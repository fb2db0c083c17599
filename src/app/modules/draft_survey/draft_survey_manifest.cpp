#include "modules/draft_survey/draft_survey_manifest.h"

#include "core/database/app_database.h"
#include "core/modules/active_jobs_badge.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/draft_survey/export/ds_job_bundle_codec.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"

namespace tw {
namespace {

// The hub card's line: how many draft survey jobs are active.
QCoro::Task<std::optional<QString>> loadBadge(AppDatabase* database) {
  DsJobRepository jobs(*database);
  co_return activeJobsBadgeText(jobs.countJobsByStatus(DsJobStatus::active));
}

}  // namespace

ModuleManifest draftSurveyManifest(AppDatabase& database) {
  ModuleManifest m;
  m.id = QStringLiteral("draft_survey");
  m.title = QStringLiteral("Draft Survey");
  m.icon = QStringLiteral("straighten");
  m.homeBuilder = buildDraftSurveyHome;
  m.route = routes::kDraftSurvey;
  m.databaseModule = std::make_shared<DraftSurveyDatabaseModule>();
  m.bundleCodec = DsJobBundleCodec::shared();
  m.badgeLoader = [db = &database]() { return loadBadge(db); };
  return m;
}

ModuleManifest draftSurveyManifest() { return draftSurveyManifest(AppDatabase::instance()); }

}  // namespace tw
