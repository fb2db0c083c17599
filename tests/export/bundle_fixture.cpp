/*
 * Builds the data the bundle tests run on: jobs, photos and fake cargo rows go into a device's
 * database and documents folder, and zip files are read back or altered through libzip. A codec
 * exports one job's rows parents first, and its import depends on that order, because children
 * find their new parent id in the id map the parents filled. The test base registers this codec
 * and gives each device its collaborators, which share the registry, the clock and the signed-in
 * user. Failed file and zip operations throw, so a broken set-up ends a test instead of passing
 * for a result.
 */
#include "bundle_fixture.h"

#include "core/export/bundle/bundle_column_filter.h"
#include "core/export/bundle/core_job_codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <zip.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tw::test {

// ------------------------------------------------------------ fake module

void FakeCargoDatabaseModule::onCreate(SqliteDatabase& db) {
  // A parent belongs to a job through job_id, and the cascade removes it with that job. The
  // server_id and weight columns may be NULL, label may not.
  db.execute(
      QStringLiteral("CREATE TABLE fake_parent (id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL, "
                     "server_id TEXT, label TEXT NOT NULL, weight REAL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  // A child knows only its parent, not its job. That is why export and delete have to go through
  // fake_parent to find the children of one job.
  db.execute(
      QStringLiteral("CREATE TABLE fake_child (id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER NOT NULL, "
                     "note TEXT, position INTEGER NOT NULL DEFAULT 0, "
                     "FOREIGN KEY (parent_id) REFERENCES fake_parent(id) ON DELETE CASCADE)"));
}

// Nothing to migrate: onCreate already makes both tables in full, so an upgrade from any old
// version leaves them as they are.
void FakeCargoDatabaseModule::onUpgrade(SqliteDatabase&, int) {}

namespace {

const QString kParent = QStringLiteral("fake_parent");
const QString kChild = QStringLiteral("fake_child");

// Translates a reference stored under an old id into the id the row has in this database. It
// throws both for a value that is not an integer, NULL included, and for an id the map does not
// hold, so no row is inserted pointing at a stranger.
long long mapReference(const DbRow& row, const QString& column, const QString& table, const IdMap& ids) {
  const DbValue value = row.value(column);
  const auto* old = std::get_if<long long>(&value);
  if (!old) throw std::logic_error("fake bundle row: " + column.toStdString() + " is not an integer");
  const std::optional<long long> mapped = ids.tryMap(table, *old);
  if (!mapped) {
    throw std::logic_error("IdMap: no mapping for " + table.toStdString() + " id " + std::to_string(*old));
  }
  return *mapped;
}

}  // namespace

// Parents come first and both queries sort by id, so the same rows give the same order on each
// export. The old ids stay in the rows because importTables needs them as keys of the id map.
BundleTables FakeCargoCodec::exportTables(SqliteDatabase& db, long long jobId) const {
  BundleTables tables;
  tables.emplace_back(kParent,
                      db.query(QStringLiteral("SELECT * FROM fake_parent WHERE job_id = ? ORDER BY id ASC"), {jobId}));
  tables.emplace_back(kChild, db.query(QStringLiteral("SELECT c.* FROM fake_child c JOIN fake_parent p ON "
                                                      "p.id = c.parent_id WHERE p.job_id = ? ORDER BY c.id ASC"),
                                       {jobId}));
  return tables;
}

// The map must already hold the job's old id under "jobs" when this is called. Parents have to be
// inserted before children: the child loop looks up parent ids that only the parent loop records.
// A table absent from the bundle is passed over.
void FakeCargoCodec::importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const {
  BundleColumnFilter filter(txn);
  if (const BundleRows* parents = findBundleTable(tables, kParent)) {
    for (const DbRow& row : *parents) {
      // The old id is dropped so that the database assigns a new one; kept, it could collide with
      // a row already in this table.
      DbRow values = withoutColumn(row, QStringLiteral("id"));
      values = withColumn(values, QStringLiteral("job_id"),
                          mapReference(row, QStringLiteral("job_id"), QStringLiteral("jobs"), ids));
      const long long newId = txn.insert(kParent, filter.filter(kParent, values));
      // Records old id to new id. If parent 3 is inserted as 11, a child row with parent_id 3 is
      // later written with parent_id 11.
      if (const auto old = row.asInt(QStringLiteral("id"))) ids.put(kParent, *old, newId);
    }
  }
  if (const BundleRows* children = findBundleTable(tables, kChild)) {
    for (const DbRow& row : *children) {
      DbRow values = withoutColumn(row, QStringLiteral("id"));
      // The reference is read from the untouched row, since values is the copy being changed.
      values =
          withColumn(values, QStringLiteral("parent_id"), mapReference(row, QStringLiteral("parent_id"), kParent, ids));
      const long long newId = txn.insert(kChild, filter.filter(kChild, values));
      if (const auto old = row.asInt(QStringLiteral("id"))) ids.put(kChild, *old, newId);
    }
  }
}

// Children go first because the subquery finds them through their parents. Once the parents were
// gone it would match nothing, and the children would then depend on the cascade alone.
void FakeCargoCodec::deleteJobRows(SqliteDatabase& txn, long long jobId) const {
  txn.execute(QStringLiteral("DELETE FROM fake_child WHERE parent_id IN (SELECT id FROM fake_parent WHERE job_id = ?)"),
              {jobId});
  txn.execute(QStringLiteral("DELETE FROM fake_parent WHERE job_id = ?"), {jobId});
}

// ------------------------------------------------------------------ device

Device::Device(const QString& databasePath, QString documentsFolder)
    : app(databasePath), documents(std::move(documentsFolder)) {
  QDir().mkpath(documents);
  // The module has to be registered before initialize(), so that its tables are part of the
  // database being set up.
  app.registerModule(std::make_shared<FakeCargoDatabaseModule>());
  app.initialize();
}

// --------------------------------------------------------------------- zip

std::vector<ZipEntry> readZip(const QString& path) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!zip) throw std::runtime_error("cannot open zip " + path.toStdString());
  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    ZipEntry entry;
    entry.name = QString::fromUtf8(zip_get_name(zip, index, 0));
    zip_stat_t st;
    // The stat gives the uncompressed size, which is the number of bytes the read below has to
    // deliver.
    zip_stat_index(zip, index, 0, &st);
    entry.method = st.comp_method;
    entry.mtime = static_cast<long long>(st.mtime);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes);
    entry.opsys = opsys;
    entry.attributes = attributes;
    // A name ending in a slash is a folder entry without content, so its data stays empty and it
    // is never opened.
    if (!entry.name.endsWith(QLatin1Char('/'))) {
      zip_file_t* file = zip_fopen_index(zip, index, 0);
      if (!file) throw std::runtime_error("cannot read entry " + entry.name.toStdString());
      entry.data.resize(static_cast<qsizetype>(st.size));
      const zip_int64_t n = zip_fread(file, entry.data.data(), st.size);
      zip_fclose(file);
      // A failed read returns -1 and a truncated one fewer bytes; both differ from the expected
      // size and end here.
      if (n != static_cast<zip_int64_t>(st.size)) throw std::runtime_error("short read " + entry.name.toStdString());
    }
    entries.push_back(std::move(entry));
  }
  // Discarding closes the archive without writing anything back, which suits a handle opened for
  // reading.
  zip_discard(zip);
  return entries;
}

// Goes through readZip, so every entry is also read in full, and one that cannot be read makes
// this throw too.
QStringList zipNames(const QString& path) {
  QStringList names;
  for (const ZipEntry& entry : readZip(path)) names << entry.name;
  return names;
}

namespace {

// libzip reads a source only when the archive is closed, long after this call. The bytes are
// therefore copied to a malloc buffer that libzip takes over, and the caller's data may go away at
// once.
void addOrReplace(zip_t* zip, const QString& name, const QByteArray& data, bool store = false) {
  // At least one byte is asked for, since malloc(0) may return null; the length given to libzip is
  // still the real one, so empty data makes an empty entry.
  void* copy = std::malloc(static_cast<size_t>(std::max<qsizetype>(data.size(), 1)));
  std::memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
  // The final 1 tells libzip to free the buffer itself, with free(), hence malloc above.
  zip_source_t* source = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
  const QByteArray utf8 = name.toUtf8();
  const zip_int64_t existing = zip_name_locate(zip, utf8.constData(), 0);
  if (existing >= 0) {
    if (zip_file_replace(zip, static_cast<zip_uint64_t>(existing), source, 0) != 0) {
      throw std::runtime_error("cannot replace " + name.toStdString());
    }
  } else if (zip_file_add(zip, utf8.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
    throw std::runtime_error("cannot add " + name.toStdString() + ": " + zip_strerror(zip));
  }
  if (store) {
    // The index is looked up by name again because it may belong to a replaced entry or to one
    // just added. Stored entries keep their bytes verbatim in the file.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(zip_name_locate(zip, utf8.constData(), 0)), ZIP_CM_STORE,
                             0);
  }
}

}  // namespace

// An existing file at path is emptied first. Entries keep the order given; if a file name occurs
// twice, the later data replaces the earlier at the same position.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries, bool store) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) throw std::runtime_error("cannot create zip " + path.toStdString());
  for (const auto& [name, data] : entries) {
    if (name.endsWith(QLatin1Char('/'))) {
      zip_dir_add(zip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    } else {
      addOrReplace(zip, name, data, store);
    }
  }
  // Compressing and writing happen in zip_close, so a full disk or a bad path shows up here and
  // not when entries are added.
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write zip " + path.toStdString());
}

// The marker must stand verbatim in the file, so the entry that holds it has to be stored, not
// deflated. The file keeps its length and only the middle byte of the marker changes: for a marker
// of 42 bytes, the one at offset 21.
void damageFile(const QString& path, const QByteArray& marker) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot open " + path.toStdString());
  const QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf(marker);
  if (at < 0) throw std::runtime_error("marker not found in " + path.toStdString());
  // readAll left the position at the end of the file, so it has to be set back before the write.
  file.seek(at + marker.size() / 2);
  const char flipped = static_cast<char>(bytes[at + marker.size() / 2] ^ 0x5a);
  file.write(&flipped, 1);
}

// Opened without ZIP_CREATE, so a path where no archive exists is an error and not a new file.
void putZipEntry(const QString& path, const QString& name, const QByteArray& data) {
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &code);
  if (!zip) throw std::runtime_error("cannot open zip " + path.toStdString());
  addOrReplace(zip, name, data);
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write zip " + path.toStdString());
}

Json zipJson(const QString& path, const QString& name) {
  for (const ZipEntry& entry : readZip(path)) {
    if (entry.name == name) return Json::parse(entry.data.toStdString());
  }
  throw std::runtime_error("no entry " + name.toStdString());
}

QByteArray jsonBytes(const Json& json) { return QByteArray::fromStdString(dumpJsonPretty(json)); }

// Hidden and system files count too, so a leftover in a folder such as ".import_u" is listed. A
// folder that does not exist gives an empty list. Sorting is needed because the iterator promises
// no order.
QStringList filesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// ---------------------------------------------------------------- fixture

BundleTest::BundleTest()
    : deviceA(env.scratchDir() + QStringLiteral("/a.db"), env.scratchDir() + QStringLiteral("/deviceA")),
      deviceB(env.scratchDir() + QStringLiteral("/b.db"), env.documentsDir()) {
  ModuleManifest manifest;
  manifest.id = QStringLiteral("fake");
  manifest.title = QStringLiteral("Fake");
  manifest.bundleCodec = std::make_shared<FakeCargoCodec>();
  registry.registerManifest(manifest);
}

// The result points at the device's database and at this test, so both must outlive whatever uses
// it. The user is read at each call, so a change of signedInUser takes effect later; the documents
// path is a copy.
JobBundleCollaborators BundleTest::on(Device& device) {
  JobBundleCollaborators c;
  c.database = &device.app;
  const QString documents = device.documents;
  c.documentsRoot = [documents] { return documents; };
  c.codecFor = [this](const QString& cargoType) { return registry.codecFor(cargoType); };
  c.currentUserId = [this] { return signedInUser; };
  c.now = clock;
  return c;
}

long long BundleTest::addJob(Device& device, const QString& name, const QString& cargoType, std::optional<QString> uuid,
                             std::optional<long long> owner) {
  DbRow row;
  row.append(QStringLiteral("name"), name);
  row.append(QStringLiteral("vessel"), QStringLiteral("MV ") + name);
  row.append(QStringLiteral("port"), DbNull{});
  row.append(QStringLiteral("date"), QStringLiteral("2025-01-31"));
  row.append(QStringLiteral("cargo_type"), cargoType);
  row.append(QStringLiteral("mode"), QStringLiteral("standard"));
  row.append(QStringLiteral("hold_count"), 5LL);
  row.append(QStringLiteral("created_at"), QStringLiteral("2025-01-31T10:00:00.000Z"));
  row.append(QStringLiteral("updated_at"), QStringLiteral("2025-01-31T11:00:00.000Z"));
  // The counter keeps uuids apart even for jobs of the same name: the first job, "One", gets
  // "uuid-One-1". It also rises when a uuid is passed in, because the argument of value_or is
  // evaluated either way.
  row.append(QStringLiteral("job_uuid"), uuid.value_or(QStringLiteral("uuid-%1-%2").arg(name).arg(++uuidCounter)));
  row.append(QStringLiteral("owner_user_id"), owner ? DbValue(*owner) : DbValue(DbNull{}));
  row.append(QStringLiteral("cloud_version"), 4LL);
  row.append(QStringLiteral("cloud_hash"), QStringLiteral("hash"));
  return device.db().insert(QStringLiteral("jobs"), row);
}

QString BundleTest::addPhoto(Device& device, long long jobId, const QString& category, const QString& fileName,
                             const QByteArray& bytes) {
  // Job 3 with "hold_1" and "a.jpg" gives "photos/3/job/hold_1/a.jpg". The row stores this
  // relative path, so it does not depend on where the documents folder lies.
  const QString relative = QStringLiteral("photos/%1/job/%2/%3").arg(jobId).arg(category, fileName);
  QDir().mkpath(QFileInfo(device.path(relative)).absolutePath());
  QFile file(device.path(relative));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write photo");
  }
  // Closing flushes the bytes to disk before a row names the file.
  file.close();
  DbRow row;
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("category"), category);
  row.append(QStringLiteral("filepath"), relative);
  row.append(QStringLiteral("caption"), QStringLiteral("caption of ") + fileName);
  row.append(QStringLiteral("created_at"), QStringLiteral("2025-01-31T10:15:00.000Z"));
  device.db().insert(QStringLiteral("job_photos"), row);
  return relative;
}

void BundleTest::addVesselDetails(Device& device, long long jobId, const QString& serverId) {
  DbRow row;
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("server_id"), serverId);
  row.append(QStringLiteral("imo_number"), QStringLiteral("9123456"));
  row.append(QStringLiteral("year_built"), 1999LL);
  row.append(QStringLiteral("gross_tonnage"), 2.0);
  row.append(QStringLiteral("dwt"), 58000.5);
  row.append(QStringLiteral("created_at"), QStringLiteral("2025-01-31T10:00:00.000Z"));
  row.append(QStringLiteral("updated_at"), QStringLiteral("2025-01-31T10:00:00.000Z"));
  device.db().insert(QStringLiteral("vessel_details"), row);
}

// Adds three rows in all: the parent and two children at positions 1 and 2, with notes such as "L
// child 1" for the label "L".
long long BundleTest::addParent(Device& device, long long jobId, const QString& label) {
  DbRow parent;
  parent.append(QStringLiteral("job_id"), jobId);
  parent.append(QStringLiteral("server_id"), label + QStringLiteral("-sid"));
  parent.append(QStringLiteral("label"), label);
  parent.append(QStringLiteral("weight"), 12.5);
  const long long id = device.db().insert(QStringLiteral("fake_parent"), parent);
  for (int i = 1; i <= 2; ++i) {
    DbRow child;
    child.append(QStringLiteral("parent_id"), id);
    child.append(QStringLiteral("note"), QStringLiteral("%1 child %2").arg(label).arg(i));
    child.append(QStringLiteral("position"), static_cast<long long>(i));
    device.db().insert(QStringLiteral("fake_child"), child);
  }
  return id;
}

// Gives the integer in the first column of the first row. No row or a value of another type gives
// -1, which cannot be mistaken for a count of zero.
long long BundleTest::countRows(Device& device, const QString& sql, const DbParams& params) {
  const std::optional<DbRow> row = device.db().queryFirst(sql, params);
  if (!row || row->columns().empty()) return -1;
  const DbValue v = row->columns().front().second;
  return std::holds_alternative<long long>(v) ? std::get<long long>(v) : -1;
}

}  // namespace tw::test
