#pragma once
// A steel coil database on a real file in the test's scratch folder, with
// the job repository over it, a pinned clock and numbered job UUIDs.

#include "core/database/app_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "program_database.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace tw::test {

inline std::unique_ptr<AppDatabase> openCoilDatabase(const QString& path) {
  auto database = std::make_unique<AppDatabase>(path);
  database->registerModule(std::make_shared<coil::CoilDatabaseModule>());
  database->initialize();
  return database;
}

class CoilDatabaseTest : public TidewickTest {
 protected:
  // On a database of the steel coil tables alone, or (programDatabase) on the
  // program's database with every module's tables, as start-up opens it.
  explicit CoilDatabaseTest(bool programDatabase = false)
      : database(programDatabase ? openProgramDatabase(env.scratchDir() + QStringLiteral("/tidewick_desktop.db"))
                                 : openCoilDatabase(env.scratchDir() + QStringLiteral("/coil.db"))) {
    Clock::setCurrent(clock);
  }

  SqliteDatabase& db() { return database->database(); }

  long long count(const QString& sql, const DbParams& params = {}) {
    return db().queryFirst(sql, params)->asInt(QStringLiteral("c")).value_or(-1);
  }

  // A coil row written directly, for the job-level counts.
  long long insertCoil(long long jobId, long long sequence) {
    return db().insert(QStringLiteral("coils"),
                       DbRow({{QStringLiteral("job_id"), jobId},
                              {QStringLiteral("sequence_num"), sequence},
                              {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z")},
                              {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T10:00:00.000Z")}}));
  }

  // A job of the given cargo type and status written directly.
  long long insertJob(const QString& cargoType, const QString& status,
                      const QString& updatedAt = QStringLiteral("2024-05-01T10:00:00.000Z"),
                      const std::optional<QString>& completedAt = std::nullopt) {
    return db().insert(QStringLiteral("jobs"),
                       DbRow({{QStringLiteral("name"), QStringLiteral("Job")},
                              {QStringLiteral("date"), QStringLiteral("2024-05-01")},
                              {QStringLiteral("cargo_type"), cargoType},
                              {QStringLiteral("mode"), QStringLiteral("barcode")},
                              {QStringLiteral("status"), status},
                              {QStringLiteral("created_at"), QStringLiteral("2024-05-01T09:00:00.000Z")},
                              {QStringLiteral("updated_at"), updatedAt},
                              {QStringLiteral("completed_at"), completedAt ? DbValue(*completedAt) : DbValue(DbNull{})},
                              {QStringLiteral("job_uuid"), QStringLiteral("seeded-%1").arg(++seeded_)}}));
  }

  // A file inside the documents folder, with its folders.
  void touch(const QString& relative) {
    const QString path = env.path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::unique_ptr<AppDatabase> database;
  int uuids = 0;
  JobIdentity identity{[this] { return QStringLiteral("uuid-%1").arg(++uuids); },
                       [] { return std::optional<long long>(42); }};
  VesselDetailsRepository particulars{*database};
  PhotoStorageService storage;
  ReportGenerationsRepository reports{*database, storage};
  coil::JobRepository jobs{*database, identity, particulars, storage, reports};

 private:
  int seeded_ = 0;
};

}  // namespace tw::test
