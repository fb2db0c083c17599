#include "core/vessel_particulars/vessel_details_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/database/sql_lists.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"

#include <QStringList>

namespace tw {
namespace {

// Trimmed text, or NULL for none and for a text that is blank.
DbValue normaliseOptional(const std::optional<QString>& text) {
  if (!text) return DbNull{};
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return DbNull{};
  return trimmed;
}

template <typename T>
DbValue optionalValue(const std::optional<T>& value) {
  if (!value) return DbNull{};
  return *value;
}

// The twenty columns of one row.
DbRow rowFor(long long jobId, const VesselDetails& record, const QString& createdAt, const QString& serverId,
             const QString& updatedAt) {
  const VesselParticulars& p = record.particulars();
  DbRow row;
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("server_id"), serverId);
  row.append(QStringLiteral("imo_number"), normaliseOptional(p.imoNumber));
  row.append(QStringLiteral("flag"), normaliseOptional(p.flag));
  row.append(QStringLiteral("owner"), normaliseOptional(p.owner));
  row.append(QStringLiteral("call_sign"), normaliseOptional(p.callSign));
  row.append(QStringLiteral("classification"), normaliseOptional(p.classification));
  row.append(QStringLiteral("delivery_date"), normaliseOptional(p.deliveryDate));
  row.append(QStringLiteral("year_built"), optionalValue(p.yearBuilt));
  row.append(QStringLiteral("gross_tonnage"), optionalValue(p.grossTonnage));
  row.append(QStringLiteral("dwt"), optionalValue(p.dwt));
  row.append(QStringLiteral("net_tonnage"), optionalValue(p.netTonnage));
  row.append(QStringLiteral("summer_draft"), optionalValue(p.summerDraft));
  row.append(QStringLiteral("lightship"), optionalValue(p.lightship));
  row.append(QStringLiteral("loa"), optionalValue(p.loa));
  row.append(QStringLiteral("lbp"), optionalValue(p.lbp));
  row.append(QStringLiteral("beam"), optionalValue(p.beam));
  row.append(QStringLiteral("depth_moulded"), optionalValue(p.depthMoulded));
  row.append(QStringLiteral("created_at"), createdAt);
  row.append(QStringLiteral("updated_at"), updatedAt);
  return row;
}

// INSERT of every column of the map; on a row of the same job the written
// columns are updated in place, so server_id, created_at and the columns this
// record does not carry (vessel_type) stay as they are.
QString upsertSql(const DbRow& row) {
  QStringList names;
  QStringList updates;
  for (const auto& [name, value] : row.columns()) {
    names << name;
    if (name != QLatin1String("job_id") && name != QLatin1String("server_id") && name != QLatin1String("created_at")) {
      updates << name + QStringLiteral(" = excluded.") + name;
    }
  }
  return QStringLiteral("INSERT INTO vessel_details (%1) VALUES (%2) ON CONFLICT(job_id) DO UPDATE SET %3")
      .arg(names.join(QStringLiteral(", ")), sqlPlaceholders(row.columns().size()), updates.join(QStringLiteral(", ")));
}

DbParams valuesOf(const DbRow& row) {
  DbParams params;
  for (const auto& [name, value] : row.columns()) params.push_back(value);
  return params;
}

}  // namespace

VesselDetailsRepository::VesselDetailsRepository(AppDatabase& database) : database_(database) {}

VesselDetailsRepository::VesselDetailsRepository() : VesselDetailsRepository(AppDatabase::instance()) {}

std::optional<VesselDetails> VesselDetailsRepository::forJob(long long jobId) {
  return queryOne<VesselDetails>(database_.database(), QStringLiteral("SELECT * FROM vessel_details WHERE job_id = ?"),
                                 {jobId});
}

void VesselDetailsRepository::upsert(long long jobId, const VesselDetails& record) {
  SqliteDatabase& db = database_.database();
  if (record.isEmpty()) {
    db.execute(QStringLiteral("DELETE FROM vessel_details WHERE job_id = ?"), {jobId});
    return;
  }
  const QString now = QString::fromStdString(isoUtcNow());
  const auto stored =
      db.queryFirst(QStringLiteral("SELECT server_id, created_at FROM vessel_details WHERE job_id = ?"), {jobId});
  const std::optional<QString> storedServerId = stored ? stored->asText(QStringLiteral("server_id")) : std::nullopt;
  const std::optional<QString> storedCreatedAt = stored ? stored->asText(QStringLiteral("created_at")) : std::nullopt;
  const QString serverId = storedServerId ? *storedServerId : UuidGenerator::generate();
  const QString createdAt = storedCreatedAt ? *storedCreatedAt : now;
  const DbRow row = rowFor(jobId, record, createdAt, serverId, now);
  db.execute(upsertSql(row), valuesOf(row));
}

void VesselDetailsRepository::insertWithin(SqliteDatabase& db, long long jobId, const VesselDetails& record,
                                           const QString& timeStamp) {
  if (record.isEmpty()) return;
  db.insert(QStringLiteral("vessel_details"), rowFor(jobId, record, timeStamp, record.serverId(), timeStamp));
}

}  // namespace tw
