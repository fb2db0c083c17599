#include "modules/steel_coil/v2/repository/coil_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/time_stamps.h"

namespace tw::coil {
namespace {

const QString kTag = QStringLiteral("[REPO]");

// Trimmed; blank or missing becomes none. The same rule trims a barcode
// argument before it is compared with stored ones.
std::optional<QString> normalised(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

DbValue orNull(const std::optional<QString>& text) { return text ? DbValue(*text) : DbValue(DbNull{}); }
DbValue orNull(const std::optional<double>& number) { return number ? DbValue(*number) : DbValue(DbNull{}); }

std::optional<QString> otherTextFor(const std::optional<ProductType>& type, const std::optional<QString>& text) {
  if (type != ProductType::other) return std::nullopt;
  return normalised(text);
}

QString now() { return QString::fromStdString(isoUtcNow()); }

template <typename T>
QList<T> toList(std::vector<T> items) {
  return QList<T>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// Stored barcodes are compared trimmed and lower-cased by SQLite; the argument
// is trimmed here and lower-cased by SQLite too, so both sides fold alike.
const QString kBarcodeMatch = QStringLiteral("job_id = ? AND LOWER(TRIM(barcode)) = LOWER(?) AND id != ?");

}  // namespace

CoilRepository::CoilRepository(AppDatabase& database, PhotoStorageService& storage)
    : database_(database), storage_(storage) {}

CoilRepository::CoilRepository(AppDatabase& database) : CoilRepository(database, PhotoStorageService::instance()) {}

CoilRepository::CoilRepository() : CoilRepository(AppDatabase::instance()) {}

QList<std::pair<Coil, int>> CoilRepository::listCoilsForJob(long long jobId) {
  const std::vector<DbRow> rows = database_.database().query(
      QStringLiteral("SELECT c.*, (SELECT COUNT(*) FROM coil_photos p WHERE p.coil_id = c.id) AS photo_count "
                     "FROM coils c WHERE c.job_id = ? ORDER BY c.sequence_num DESC, c.id DESC"),
      {jobId});
  QList<std::pair<Coil, int>> coils;
  coils.reserve(static_cast<qsizetype>(rows.size()));
  for (const DbRow& row : rows) {
    coils.emplace_back(Coil::fromRow(row), static_cast<int>(row.asInt(QStringLiteral("photo_count")).value_or(0)));
  }
  return coils;
}

Coil CoilRepository::createCoil(long long jobId, const std::optional<QString>& barcode,
                                std::optional<ProductType> productType,
                                const std::optional<QString>& productTypeOther) {
  SqliteDatabase& db = database_.database();
  Coil coil;
  coil.jobId = jobId;
  coil.barcode = normalised(barcode);
  coil.productType = productType;
  coil.productTypeOther = otherTextFor(productType, productTypeOther);
  const QString stamp = now();
  // The highest number and the insert share one transaction, so two coils
  // never take the same number.
  db.transaction(
      [&](SqliteDatabase& txn) {
        const auto highest = txn.queryFirst(
            QStringLiteral("SELECT COALESCE(MAX(sequence_num), 0) AS highest FROM coils WHERE job_id = ?"), {jobId});
        coil.sequenceNum = highest->asInt(QStringLiteral("highest")).value_or(0) + 1;
        DbRow row;
        row.append(QStringLiteral("job_id"), jobId);
        row.append(QStringLiteral("sequence_num"), coil.sequenceNum);
        row.append(QStringLiteral("barcode"), orNull(coil.barcode));
        row.append(QStringLiteral("product_type"), productType ? DbValue(productType->codeText()) : DbValue(DbNull{}));
        row.append(QStringLiteral("product_type_other"), orNull(coil.productTypeOther));
        row.append(QStringLiteral("created_at"), stamp);
        row.append(QStringLiteral("updated_at"), stamp);
        coil.id = txn.insert(QStringLiteral("coils"), row);
      },
      TransactionKind::Immediate);
  return coil;
}

std::optional<Coil> CoilRepository::findByBarcodeInJob(const QString& barcode, long long jobId,
                                                       std::optional<long long> excludeCoilId) {
  SqliteDatabase& db = database_.database();
  const std::optional<QString> wanted = normalised(barcode);
  if (!wanted) return std::nullopt;
  return queryOne<Coil>(db,
                        QStringLiteral("SELECT * FROM coils WHERE ") + kBarcodeMatch +
                            QStringLiteral(" ORDER BY sequence_num ASC, id ASC LIMIT 1"),
                        {jobId, *wanted, excludeCoilId.value_or(-1)});
}

QList<Coil> CoilRepository::findCoilsByBarcode(const QString& barcode, long long excludeCoilId, long long jobId) {
  SqliteDatabase& db = database_.database();
  const std::optional<QString> wanted = normalised(barcode);
  if (!wanted) return {};
  return toList(queryAll<Coil>(db,
                               QStringLiteral("SELECT * FROM coils WHERE ") + kBarcodeMatch +
                                   QStringLiteral(" ORDER BY sequence_num ASC, id ASC"),
                               {jobId, *wanted, excludeCoilId}));
}

std::optional<Coil> CoilRepository::getCoilById(long long id) {
  return queryOne<Coil>(database_.database(), QStringLiteral("SELECT * FROM coils WHERE id = ?"), {id});
}

QList<Coil> CoilRepository::listReportableCoilsForJob(long long jobId) {
  return toList(
      queryAll<Coil>(database_.database(),
                     QStringLiteral("SELECT * FROM coils WHERE job_id = ? AND ((issues IS NOT NULL AND issues != '') "
                                    "OR silver_nitrate_test = ?) ORDER BY sequence_num ASC, id ASC"),
                     {jobId, SilverNitrateResult(SilverNitrateResult::positive).codeText()}));
}

void CoilRepository::reorderCoils(long long jobId, const QList<long long>& coilIds) {
  SqliteDatabase& db = database_.database();
  if (coilIds.isEmpty()) return;
  const QString stamp = now();
  db.transaction(
      [&](SqliteDatabase& txn) {
        SqliteStatement update = txn.prepare(
            QStringLiteral("UPDATE coils SET sequence_num = ?, updated_at = ? WHERE id = ? AND job_id = ?"));
        for (qsizetype i = 0; i < coilIds.size(); ++i) {
          update.reset();
          update.bindAll({static_cast<long long>(i + 1), stamp, coilIds[i], jobId});
          while (update.step()) {
          }
        }
      },
      TransactionKind::Immediate);
}

void CoilRepository::updateCoilFields(long long coilId, const CoilFields& fields) {
  SqliteDatabase& db = database_.database();
  DbRow values;
  values.append(QStringLiteral("barcode"), orNull(normalised(fields.barcode)));
  values.append(QStringLiteral("product_type"),
                fields.productType ? DbValue(fields.productType->codeText()) : DbValue(DbNull{}));
  values.append(QStringLiteral("product_type_other"),
                orNull(otherTextFor(fields.productType, fields.productTypeOther)));
  values.append(QStringLiteral("net_mass_kg"), orNull(fields.netMassKg));
  values.append(QStringLiteral("gross_mass_kg"), orNull(fields.grossMassKg));
  values.append(QStringLiteral("manufacturer"), orNull(normalised(fields.manufacturer)));
  values.append(QStringLiteral("specification"), orNull(normalised(fields.specification)));
  values.append(QStringLiteral("size_mm"), orNull(normalised(fields.sizeMm)));
  values.append(QStringLiteral("coating_code"), orNull(normalised(fields.coatingCode)));
  values.append(QStringLiteral("heat_number"), orNull(normalised(fields.heatNumber)));
  values.append(QStringLiteral("issues"), orNull(Coil::encodeIssues(fields.issues)));
  values.append(QStringLiteral("silver_nitrate_test"), fields.silverNitrateTest.codeText());
  if (fields.captureStatus) values.append(QStringLiteral("capture_status"), fields.captureStatus->codeText());
  values.append(QStringLiteral("notes"), orNull(normalised(fields.notes)));
  values.append(QStringLiteral("updated_at"), now());
  logLine(kTag, QStringLiteral("Writing capture_status=%1 (coil_id=%2)")
                    .arg(fields.captureStatus ? fields.captureStatus->codeText() : QStringLiteral("null"))
                    .arg(coilId));
  db.update(QStringLiteral("coils"), values, QStringLiteral("id = ?"), {coilId});
}

void CoilRepository::updateCaptureStatus(long long coilId, CaptureStatus status) {
  database_.database().execute(QStringLiteral("UPDATE coils SET capture_status = ?, updated_at = ? WHERE id = ?"),
                               {status.codeText(), now(), coilId});
}

QList<CoilPhoto> CoilRepository::listPhotosForCoil(long long coilId) {
  // julianday compares instants (stamps carry microseconds only when they are
  // not zero, so text order is not time order); the id keeps one instant in
  // insertion order.
  return toList(queryAll<CoilPhoto>(
      database_.database(),
      QStringLiteral("SELECT * FROM coil_photos WHERE coil_id = ? ORDER BY julianday(created_at) ASC, id ASC"),
      {coilId}));
}

CoilPhoto CoilRepository::addPhoto(long long coilId, const QString& filepath, CoilPhotoType type) {
  SqliteDatabase& db = database_.database();
  DbRow row;
  row.append(QStringLiteral("coil_id"), coilId);
  row.append(QStringLiteral("filepath"), filepath);
  row.append(QStringLiteral("photo_type"), type.codeText());
  row.append(QStringLiteral("caption"), DbNull{});
  row.append(QStringLiteral("created_at"), now());
  CoilPhoto photo;
  photo.id = db.insert(QStringLiteral("coil_photos"), row);
  photo.filepath = filepath;
  photo.photoType = type;
  return photo;
}

QCoro::Task<> CoilRepository::deletePhoto(CoilPhoto photo) {
  database_.database().execute(QStringLiteral("DELETE FROM coil_photos WHERE id = ?"), {photo.id});
  QCoro::Task<> removing = storage_.deleteFile(photo.filepath);
  co_await std::move(removing);
}

QCoro::Task<> CoilRepository::deleteCoil(long long coilId) {
  SqliteDatabase& db = database_.database();
  QStringList paths;
  for (const DbRow& row :
       db.query(QStringLiteral("SELECT filepath FROM coil_photos WHERE coil_id = ? ORDER BY id"), {coilId})) {
    if (auto path = row.asText(QStringLiteral("filepath"))) paths << *path;
  }
  db.execute(QStringLiteral("DELETE FROM coils WHERE id = ?"), {coilId});
  for (const QString& path : paths) {
    QCoro::Task<> removing = storage_.deleteFile(path);
    co_await std::move(removing);
  }
}

}  // namespace tw::coil
