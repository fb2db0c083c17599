#include "modules/hold_condition/repository/hc_recommendation_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/database/row_reader.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_finding.h"

namespace tw {
namespace {

DbValue dueText(std::optional<QDate> dueBy) { return dueBy ? DbValue{hc::dateText(*dueBy)} : DbValue{DbNull{}}; }

// The recommendation text of one candidate row (a finding joined to its
// area), built from the same labels the screens and the report show.
QString generatedText(const DbRow& row) {
  const RowReader r(row, "HcRecommendation candidate");
  HcFinding finding;
  finding.position = HcPosition::fromDb(r.text("position"));
  finding.subComponent = HcSubComponent::fromDb(r.requiredText("sub_component").toStdString());
  finding.frameFrom = r.integer("frame_from");
  finding.frameTo = r.integer("frame_to");
  finding.actionRequired = HcActionRequired::fromDb(r.requiredText("action_required").toStdString());
  HcArea area;
  area.areaType = HcAreaType::fromDb(r.requiredText("area_type").toStdString());
  area.areaNumber = r.integer("area_number");
  return hcDamageTypeById(r.requiredText("damage_type_id")).label + QStringLiteral(" - ") + finding.locationLabel() +
         QStringLiteral(", ") + area.displayLabel() + QStringLiteral(": ") + finding.actionRequired.labelText() +
         QLatin1Char('.');
}

}  // namespace

HcRecommendationRepository::HcRecommendationRepository(AppDatabase& database) : database_(database) {}

std::vector<HcRecommendation> HcRecommendationRepository::listForJob(long long jobId) {
  return queryAll<HcRecommendation>(
      database_.database(),
      QStringLiteral("SELECT * FROM hc_recommendations WHERE job_id = ? "
                     "ORDER BY CASE priority WHEN 'urgent' THEN 0 WHEN 'high' THEN 1 WHEN 'medium' THEN 2 ELSE 3 END, "
                     "julianday(created_at) ASC, id ASC"),
      {jobId});
}

int HcRecommendationRepository::countForJob(long long jobId) {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS n FROM hc_recommendations WHERE job_id = ?"), {jobId});
  return row ? static_cast<int>(row->asInt(QStringLiteral("n")).value_or(0)) : 0;
}

void HcRecommendationRepository::create(long long jobId, HcRecommendationPriority priority, const QString& text,
                                        std::optional<QDate> dueBy) {
  const QString now = QString::fromStdString(isoUtcNow());
  database_.database().execute(
      QStringLiteral("INSERT INTO hc_recommendations (server_id, job_id, finding_id, text, priority, due_by, "
                     "created_at, updated_at) VALUES (?, ?, NULL, ?, ?, ?, ?, ?)"),
      {UuidGenerator::generate(), jobId, text.trimmed(), priority.codeText(), dueText(dueBy), now, now});
}

void HcRecommendationRepository::update(long long recommendationId, HcRecommendationPriority priority,
                                        const QString& text, std::optional<QDate> dueBy) {
  database_.database().execute(
      QStringLiteral("UPDATE hc_recommendations SET text = ?, priority = ?, due_by = ?, updated_at = ? WHERE id = ?"),
      {text.trimmed(), priority.codeText(), dueText(dueBy), QString::fromStdString(isoUtcNow()), recommendationId});
}

void HcRecommendationRepository::deleteRecommendation(long long recommendationId) {
  database_.database().execute(QStringLiteral("DELETE FROM hc_recommendations WHERE id = ?"), {recommendationId});
}

int HcRecommendationRepository::generateFromFindings(long long jobId) {
  SqliteDatabase& db = database_.database();
  // A write transaction from the start: no other connection can add a link
  // between reading the candidates and writing the batch.
  return db.transaction(
      [&](SqliteDatabase& tx) {
        const std::vector<DbRow> candidates = tx.query(
            QStringLiteral("SELECT f.id, f.damage_type_id, f.severity, f.action_required, f.position, f.sub_component, "
                           "f.frame_from, f.frame_to, a.area_type, a.area_number "
                           "FROM hc_findings AS f JOIN hc_areas AS a ON a.id = f.area_id "
                           "WHERE a.job_id = ? AND f.severity IN ('significant', 'critical') "
                           "AND f.id NOT IN (SELECT finding_id FROM hc_recommendations "
                           "WHERE job_id = ? AND finding_id IS NOT NULL) "
                           "ORDER BY julianday(f.created_at) ASC, f.id ASC"),
            {jobId, jobId});
        if (candidates.empty()) return 0;
        const QString now = QString::fromStdString(isoUtcNow());
        const QString urgent = HcRecommendationPriority(HcRecommendationPriority::urgent).codeText();
        const QString high = HcRecommendationPriority(HcRecommendationPriority::high).codeText();
        const QString critical = HcSeverity(HcSeverity::critical).codeText();
        SqliteStatement insert =
            tx.prepare(QStringLiteral("INSERT INTO hc_recommendations (server_id, job_id, finding_id, text, priority, "
                                      "due_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, NULL, ?, ?)"));
        for (const DbRow& row : candidates) {
          const RowReader r(row, "HcRecommendation candidate");
          const QString priority = r.requiredText("severity") == critical ? urgent : high;
          insert.bindAll(
              {UuidGenerator::generate(), jobId, r.requiredInt("id"), generatedText(row), priority, now, now});
          insert.step();
          insert.reset();
        }
        return static_cast<int>(candidates.size());
      },
      TransactionKind::Immediate);
}

}  // namespace tw
