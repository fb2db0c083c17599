#include "core/export/bundle/core_job_codec.h"

#include "core/database/row_reader.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/photos/job_photo.h"
#include "core/vessel_particulars/vessel_details.h"

#include <stdexcept>

namespace tw {
namespace {

const QString kJobsTable = QString::fromLatin1(CoreJobCodec::kJobs);
const QString kVesselTable = QString::fromLatin1(CoreJobCodec::kVesselDetails);
const QString kPhotosTable = QString::fromLatin1(CoreJobCodec::kJobPhotos);

// The job's local values: the bundle row without id, owned by this device's
// account and not yet synced from here.
DbRow localJobValues(const DbRow& jobRow, std::optional<long long> ownerUserId) {
  DbRow values = withoutColumn(jobRow, QStringLiteral("id"));
  values = withColumn(values, QStringLiteral("owner_user_id"), ownerUserId ? DbValue(*ownerUserId) : DbValue(DbNull{}));
  values = withColumn(values, QStringLiteral("cloud_version"), 0LL);
  values = withColumn(values, QStringLiteral("cloud_synced_at"), DbNull{});
  values = withColumn(values, QStringLiteral("cloud_hash"), DbNull{});
  values = withColumn(values, QStringLiteral("cloud_error"), DbNull{});
  return values;
}

// The row's job_id mapped to the local job.
long long mappedJobId(const DbRow& row, const IdMap& ids) {
  const DbValue value = row.value(QStringLiteral("job_id"));
  const auto* oldId = std::get_if<long long>(&value);
  if (!oldId) {
    throw BundleFormatError(QStringLiteral("row job_id \"") + dbValueText(value) +
                            QStringLiteral("\" is not an integer"));
  }
  const std::optional<long long> mapped = ids.tryMap(kJobsTable, *oldId);
  if (!mapped) throw std::logic_error("IdMap: no mapping for jobs id " + std::to_string(*oldId));
  return *mapped;
}

// The columns of the shared jobs table as every module reads them: kinds,
// and stamps that parse. Columns with a table default may be absent.
void checkJobRow(const DbRow& row) {
  const RowReader r(row, "jobs");
  r.requiredInt("id");
  r.requiredText("name");
  r.text("vessel");
  r.text("port");
  r.requiredDateTime("date");
  r.text("cargo_type");
  r.requiredText("mode");
  r.text("status");
  r.integer("hold_count");
  r.integer("offline_mode");
  r.text("survey_type");
  r.text("default_product_type");
  r.text("default_product_type_other");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  r.dateTime("completed_at");
  r.requiredText("job_uuid");
  r.integer("owner_user_id");
  r.integer("cloud_version");
}

bool isDecimalInteger(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

}  // namespace

DbRow withColumn(const DbRow& row, const QString& column, const DbValue& value) {
  DbRow out;
  bool set = false;
  for (const auto& [name, existing] : row.columns()) {
    if (name == column) {
      out.append(name, value);
      set = true;
    } else {
      out.append(name, existing);
    }
  }
  if (!set) out.append(column, value);
  return out;
}

DbRow withoutColumn(const DbRow& row, const QString& column) {
  DbRow out;
  for (const auto& [name, value] : row.columns()) {
    if (name != column) out.append(name, value);
  }
  return out;
}

BundleTables CoreJobCodec::exportTables(SqliteDatabase& db, long long jobId) const {
  std::vector<DbRow> jobs = db.query(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId});
  if (jobs.empty()) throw std::invalid_argument("No job with id " + std::to_string(jobId) + " to export");
  BundleTables tables;
  tables.emplace_back(kJobsTable, std::move(jobs));
  tables.emplace_back(kVesselTable, db.query(QStringLiteral("SELECT * FROM vessel_details WHERE job_id = ?"), {jobId}));
  tables.emplace_back(kPhotosTable,
                      db.query(QStringLiteral("SELECT * FROM job_photos WHERE job_id = ? ORDER BY id ASC"), {jobId}));
  return tables;
}

QStringList CoreJobCodec::photoPaths(const BundleTables& core) const {
  QStringList paths;
  const BundleRows* rows = findBundleTable(core, kPhotosTable);
  if (!rows) return paths;
  for (const DbRow& row : *rows) {
    const std::optional<QString> path = row.asText(QStringLiteral("filepath"));
    if (path && !path->isEmpty()) paths << *path;
  }
  return paths;
}

const DbRow& CoreJobCodec::jobRow(const BundleTables& core) const {
  const BundleRows* rows = findBundleTable(core, kJobsTable);
  if (!rows || rows->size() != 1) throw BundleFormatError(QStringLiteral("job.json core.jobs must hold one row"));
  return rows->front();
}

long long CoreJobCodec::oldJobId(const BundleTables& core) const {
  const std::optional<long long> id = jobRow(core).asInt(QStringLiteral("id"));
  if (!id) throw BundleFormatError(QStringLiteral("job.json core.jobs row has no id"));
  return *id;
}

void CoreJobCodec::checkRows(const BundleTables& core, const QString& place) const {
  const auto check = [&place](const char* table, const auto& read) {
    try {
      read();
    } catch (const std::exception& e) {
      throw BundleFormatError(place + QStringLiteral(" core.") + QLatin1String(table) + QStringLiteral(" row: ") +
                              QString::fromUtf8(e.what()));
    }
  };
  const DbRow& job = jobRow(core);
  check(kJobs, [&] { checkJobRow(job); });
  if (const BundleRows* rows = findBundleTable(core, kVesselTable)) {
    for (const DbRow& row : *rows) check(kVesselDetails, [&] { VesselDetails::fromRow(row); });
  }
  if (const BundleRows* rows = findBundleTable(core, kPhotosTable)) {
    for (const DbRow& row : *rows) check(kJobPhotos, [&] { JobPhoto::fromRow(row); });
  }
}

long long CoreJobCodec::insertJob(SqliteDatabase& txn, const BundleTables& core, BundleColumnFilter& filter,
                                  std::optional<long long> ownerUserId) const {
  const DbRow values = filter.filter(kJobsTable, localJobValues(jobRow(core), ownerUserId));
  return txn.insert(kJobsTable, values);
}

void CoreJobCodec::updateJob(SqliteDatabase& txn, const BundleTables& core, BundleColumnFilter& filter,
                             long long localJobId, std::optional<long long> ownerUserId) const {
  const DbRow values = filter.filter(kJobsTable, localJobValues(jobRow(core), ownerUserId));
  const int changed = txn.update(kJobsTable, values, QStringLiteral("id = ?"), {localJobId});
  if (changed != 1) {
    throw std::logic_error("Replace: job " + std::to_string(localJobId) + " vanished mid-import");
  }
}

void CoreJobCodec::deleteJobRows(SqliteDatabase& txn, long long localJobId) const {
  txn.execute(QStringLiteral("DELETE FROM job_photos WHERE job_id = ?"), {localJobId});
  txn.execute(QStringLiteral("DELETE FROM vessel_details WHERE job_id = ?"), {localJobId});
}

void CoreJobCodec::importVesselDetails(SqliteDatabase& txn, const BundleTables& core, const IdMap& ids,
                                       BundleColumnFilter& filter) const {
  const BundleRows* rows = findBundleTable(core, kVesselTable);
  if (!rows) return;
  for (const DbRow& row : *rows) {
    const long long jobId = mappedJobId(row, ids);
    txn.insert(kVesselTable, filter.filter(kVesselTable, withColumn(row, QStringLiteral("job_id"), jobId)));
  }
}

void CoreJobCodec::importJobPhotos(SqliteDatabase& txn, const BundleTables& core, IdMap& ids,
                                   BundleColumnFilter& filter) const {
  const BundleRows* rows = findBundleTable(core, kPhotosTable);
  if (!rows) return;
  for (const DbRow& row : *rows) {
    DbRow values = withoutColumn(row, QStringLiteral("id"));
    values = withColumn(values, QStringLiteral("job_id"), mappedJobId(row, ids));
    const std::optional<QString> path = row.asText(QStringLiteral("filepath"));
    if (!path) throw BundleFormatError(QStringLiteral("job_photos row has no filepath"));
    values = withColumn(values, QStringLiteral("filepath"), rewritePhotoPath(*path, ids));
    const long long newId = txn.insert(kPhotosTable, filter.filter(kPhotosTable, values));
    if (const std::optional<long long> oldId = row.asInt(QStringLiteral("id"))) ids.put(kPhotosTable, *oldId, newId);
  }
}

QString CoreJobCodec::rewritePhotoPath(const QString& path, const IdMap& ids) {
  const QString start = QStringLiteral("core photo path \"") + path + QLatin1Char('"');
  const QStringList segments = path.split(QLatin1Char('/'));
  bool wellShaped = segments.size() >= 5 && segments[0] == QLatin1String("photos") &&
                    segments[2] == QLatin1String("job") && !segments.last().isEmpty();
  for (const QString& segment : segments) {
    // Empty segments are refused as well: a path from a bundle names one file
    // by exactly one spelling.
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) wellShaped = false;
  }
  if (!wellShaped) throw BundleFormatError(start + QStringLiteral(" is not photos/<job>/job/..."));
  bool ok = isDecimalInteger(segments[1]);
  const long long oldJob = ok ? segments[1].toLongLong(&ok) : 0;
  if (!ok) throw BundleFormatError(start + QStringLiteral(" has a non-integer job segment"));
  const std::optional<long long> localJob = ids.tryMap(kJobsTable, oldJob);
  if (!localJob) throw BundleFormatError(start + QStringLiteral(" belongs to a job the bundle does not contain"));
  return QStringLiteral("photos/") + QString::number(*localJob) + QLatin1Char('/') +
         segments.mid(2).join(QLatin1Char('/'));
}

}  // namespace tw
