#pragma once
// Shared pieces of the job bundle tests: a small codec of a fake cargo type
// with a parent and a child table, two "devices" (a database and a documents
// folder each), zip files read back and tampered with through libzip, and a
// capture of console lines.

#include "core/database/app_database.h"
#include "core/database/database_module.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_collaborators.h"
#include "core/export/bundle/job_bundle_codec.h"
#include "core/modules/module_registry.h"
#include "core/utils/json.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tw::test {

// Tables "fake_parent" (per job) and "fake_child" (per parent).
class FakeCargoDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("fake_parent"); }
  void onCreate(SqliteDatabase& db) override;
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
};

class FakeCargoCodec final : public JobBundleCodec {
 public:
  explicit FakeCargoCodec(QString cargoType = QStringLiteral("fake_cargo")) : cargo_(std::move(cargoType)) {}
  QString cargoType() const override { return cargo_; }
  BundleTables exportTables(SqliteDatabase& db, long long jobId) const override;
  void importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const override;
  void deleteJobRows(SqliteDatabase& txn, long long jobId) const override;

 private:
  QString cargo_;
};

// One computer: its database and its documents folder.
struct Device {
  Device(const QString& databasePath, QString documents);
  AppDatabase app;
  QString documents;
  SqliteDatabase& db() { return app.database(); }
  QString path(const QString& relative) const { return documents + QLatin1Char('/') + relative; }
};

struct ZipEntry {
  QString name;
  QByteArray data;
  int method = 0;           // ZIP_CM_STORE, ZIP_CM_DEFLATE
  long long mtime = 0;      // seconds since the epoch, as the entry keeps it
  unsigned opsys = 0;       // ZIP_OPSYS_*
  unsigned attributes = 0;  // external attributes
};

// Every entry of a zip file in directory order, read with libzip.
std::vector<ZipEntry> readZip(const QString& path);
QStringList zipNames(const QString& path);
// A zip file of these entries (name, bytes; a name ending in "/" is a folder),
// deflated or stored.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries, bool store = false);
// Flips one byte of the first place where marker occurs in the file.
void damageFile(const QString& path, const QByteArray& marker);
// Replaces (or adds) one entry of an existing zip file.
void putZipEntry(const QString& path, const QString& name, const QByteArray& data);
// The JSON of an entry; a test that changes it writes it back with putZipEntry.
Json zipJson(const QString& path, const QString& name);
QByteArray jsonBytes(const Json& json);

// Files below a folder, relative to it, sorted.
QStringList filesBelow(const QString& folder);

class BundleTest : public TidewickTest {
 protected:
  BundleTest();

  // Collaborators of one device: its database and documents, the test's
  // registry, signed-in user and clock.
  JobBundleCollaborators on(Device& device);

  long long addJob(Device& device, const QString& name, const QString& cargoType = QStringLiteral("fake_cargo"),
                   std::optional<QString> uuid = std::nullopt, std::optional<long long> owner = 7);
  // A photo file with these bytes and its job_photos row; gives the stored path.
  QString addPhoto(Device& device, long long jobId, const QString& category, const QString& fileName,
                   const QByteArray& bytes);
  void addVesselDetails(Device& device, long long jobId, const QString& serverId);
  // One parent with two children; gives the parent id.
  long long addParent(Device& device, long long jobId, const QString& label);

  long long countRows(Device& device, const QString& sql, const DbParams& params = {});

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::optional<long long> signedInUser = 42;
  ModuleRegistry registry;
  Device deviceA;  // exports
  Device deviceB;  // imports; its documents folder is the program's
  int uuidCounter = 0;
};

}  // namespace tw::test
