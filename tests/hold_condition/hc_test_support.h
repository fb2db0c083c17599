#pragma once
// A real database file with the hold condition tables, a pinned clock and
// helpers that write jobs, areas, findings and photo files the way the
// program does.

#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"
#include "modules/hold_condition/repository/hold_condition_database_module.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tw::test {

class HoldConditionTest : public TidewickTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<FakeClock>();
    Clock::setCurrent(clock);
    database.registerModule(std::make_shared<HoldConditionDatabaseModule>());
    database.initialize();
  }
  void TearDown() override { Clock::setCurrent(nullptr); }

  SqliteDatabase& db() { return database.database(); }

  long long addJob(const char* cargoType = "hold_condition") {
    db().execute(QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) "
                                "VALUES ('j', '2024-05-01', ?, 'n/a', 'c', 'c')"),
                 {QString::fromLatin1(cargoType)});
    return db().lastInsertRowId();
  }

  // A finding with the given severity and otherwise plain values.
  HcFinding addFinding(long long areaId, HcSeverity severity = HcSeverity::minor,
                       const char* damageTypeId = "corrosion_general") {
    HcFindingValues values;
    values.damageTypeId = QString::fromLatin1(damageTypeId);
    values.severity = severity;
    return findings.createFinding(areaId, values);
  }

  // Writes a small file at the relative path and gives the path back.
  QString writePhoto(const QString& relativePath) {
    const QString absolute = env.path(relativePath);
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    QFile file(absolute);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    return relativePath;
  }

  bool exists(const QString& relativePath) const { return QFileInfo::exists(env.path(relativePath)); }

  int count(const QString& sql, const DbParams& params = {}) {
    return static_cast<int>(db().queryFirst(sql, params)->asInt(QStringLiteral("n")).value_or(-1));
  }

  // Makes every delete from the table fail inside the database.
  void failDeletesFrom(const char* table) {
    db().execute(QStringLiteral("CREATE TRIGGER fail_delete_%1 BEFORE DELETE ON %1 "
                                "BEGIN SELECT RAISE(ABORT, 'disk gone'); END")
                     .arg(QLatin1String(table)));
  }

  std::shared_ptr<FakeClock> clock;
  AppDatabase database{env.scratchDir() + QStringLiteral("/hold.db")};
  PhotoStorageService storage;
  HcAreaRepository areas{database, storage};
  HcFindingRepository findings{database, storage};
};

}  // namespace tw::test
