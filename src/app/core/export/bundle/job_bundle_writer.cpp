#include "core/export/bundle/job_bundle_writer.h"

#include "core/async/off_thread.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_manifest.h"
#include "core/utils/app_paths.h"
#include "core/utils/crash_leftovers.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"
#include "core/utils/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tw {
namespace {

const QString kTag = QStringLiteral("[JobBundle]");
constexpr zip_uint32_t kJsonLevel = 6;

// What the writer reads of a job before packing it.
struct JobHead {
  long long id = 0;
  QString jobUuid;
  QString cargoType;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  QString date;
};

const char* const kHeadColumns = "id, job_uuid, cargo_type, name, vessel, port, date";

JobHead headFromRow(const DbRow& row) {
  JobHead head;
  head.id = row.asInt(QStringLiteral("id")).value_or(0);
  const std::optional<QString> uuid = row.asText(QStringLiteral("job_uuid"));
  if (!uuid || uuid->isEmpty()) throw std::logic_error("Job " + std::to_string(head.id) + " has no job_uuid");
  head.jobUuid = *uuid;
  head.cargoType = row.asText(QStringLiteral("cargo_type")).value_or(QString());
  head.name = row.asText(QStringLiteral("name")).value_or(QString());
  head.vessel = row.asText(QStringLiteral("vessel"));
  head.port = row.asText(QStringLiteral("port"));
  head.date = row.asText(QStringLiteral("date")).value_or(QString());
  return head;
}

JobHead loadJob(SqliteDatabase& db, long long jobId) {
  const std::optional<DbRow> row =
      db.queryFirst(QStringLiteral("SELECT %1 FROM jobs WHERE id = ?").arg(QLatin1String(kHeadColumns)), {jobId});
  if (!row) throw std::invalid_argument("No job with id " + std::to_string(jobId) + " to export");
  return headFromRow(*row);
}

std::runtime_error zipFailure(const QString& what, zip_t* zip) {
  return std::runtime_error(what.toStdString() + ": " + zip_strerror(zip));
}

void removeQuietly(const QString& path) {
  if (QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) QFile::remove(path);
}

// Archives being written are noted in the documents folder, so that a start
// after a sudden end can remove the temporary file written beside the output
// (".<output name>.tw-XXXXXXXX", locked while it is written), when the output
// is in one of the program's own export folders (sweepTemporaries).
const QString kJournalFolder = QStringLiteral(".export_journal");

class ExportJournal {
 public:
  ExportJournal(const QString& documentsRoot, const QString& outputPath) {
    const QString folder = documentsRoot + QLatin1Char('/') + kJournalFolder;
    if (!QDir().mkpath(folder)) return;  // without a note the export still runs
    path_ = folder + QLatin1Char('/') + QString::fromStdString(uuidV4()) + QStringLiteral(".path");
    QFile note(path_);
    if (!note.open(QIODevice::WriteOnly) || note.write(QFileInfo(outputPath).absoluteFilePath().toUtf8()) < 0) {
      path_.clear();
      return;
    }
    note.flush();
    ::fsync(note.handle());
  }
  ~ExportJournal() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  ExportJournal(const ExportJournal&) = delete;
  ExportJournal& operator=(const ExportJournal&) = delete;

 private:
  QString path_;
};

// Test hook: the archive's writing reports progress, so a crash can be placed
// in the middle of it.
void onWriteProgress(zip_t*, double progress, void*) {
  if (progress > 0.0) bundleCrashPoint("export.writing");
}

// The archive's bytes as libzip writes them: into a file beside the output
// (FileBeside, locked while it is written) that takes the output's name only
// once the archive is complete (keep).
class BesideOutput {
 public:
  explicit BesideOutput(const QString& path) : file_(path) { zip_error_init(&error_); }
  ~BesideOutput() { zip_error_fini(&error_); }
  BesideOutput(const BesideOutput&) = delete;
  BesideOutput& operator=(const BesideOutput&) = delete;

  // A source of libzip over this file; the archive that opens it owns it.
  zip_source_t* source(zip_error_t* error) { return zip_source_function_create(&BesideOutput::callback, this, error); }

  // The system's error of the write that failed; 0 when none did.
  int systemError() const { return systemError_; }

  // Checks the archive's size and gives it the output's name. Not synced to
  // the device: the program's outputs are temporary files that are copied
  // (synced) to their place or uploaded, as before. Throws FileWriteError.
  void keep() { file_.commit(static_cast<qint64>(size_), FileBeside::SyncToDevice::no); }

 private:
  zip_int64_t fail(int code, int system) {
    systemError_ = system;
    zip_error_set(&error_, code, system);
    return -1;
  }

  bool truncate() {
    if (::ftruncate(file_.fd(), 0) != 0) return false;
    size_ = 0;
    writeAt_ = 0;
    return true;
  }

  zip_int64_t write(const void* data, zip_uint64_t length) {
    const auto* bytes = static_cast<const char*>(data);
    zip_uint64_t done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(file_.fd(), bytes + done, length - done, static_cast<off_t>(writeAt_ + done));
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing on a regular file means no room.
      if (n <= 0) return fail(ZIP_ER_WRITE, n == 0 ? ENOSPC : errno);
      done += static_cast<zip_uint64_t>(n);
    }
    writeAt_ += length;
    size_ = std::max(size_, writeAt_);
    return static_cast<zip_int64_t>(length);
  }

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<BesideOutput*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN: self->readAt_ = 0; return 0;
      case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, self->size_ - std::min(self->size_, self->readAt_));
        const ssize_t got = ::pread(self->file_.fd(), data, n, static_cast<off_t>(self->readAt_));
        if (got < 0) return self->fail(ZIP_ER_READ, errno);
        self->readAt_ += static_cast<zip_uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:  // owned by the writer
      case ZIP_SOURCE_COMMIT_WRITE: return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->readAt_, self->size_, data, length, &self->error_);
        if (at < 0) return -1;
        self->readAt_ = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(self->readAt_);
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = self->size_;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error_, data, length);
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE: return self->truncate() ? 0 : self->fail(ZIP_ER_WRITE, errno);
      case ZIP_SOURCE_WRITE: return self->write(data, length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->writeAt_, self->size_, data, length, &self->error_);
        if (at < 0) return -1;
        self->writeAt_ = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(self->writeAt_);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                              ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                              ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
      default: zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  FileBeside file_;
  zip_uint64_t size_ = 0;
  zip_uint64_t readAt_ = 0;
  zip_uint64_t writeAt_ = 0;
  zip_error_t error_;
  int systemError_ = 0;
};

// An archive being written. Entries are added on the calling thread (cheap:
// photo files are only looked at); the data is written by close().
class ZipOut {
 public:
  static std::unique_ptr<ZipOut> create(const QString& path, const QString& documentsRoot) {
    // Noted first: the temporary file below is then always on record.
    auto journal = std::make_unique<ExportJournal>(documentsRoot, path);
    makeFolders(QFileInfo(path).absolutePath());
    auto output = std::make_shared<BesideOutput>(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = output->source(&error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
    if (!zip) {
      if (source) zip_source_free(source);
      const std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      throw std::runtime_error("Cannot create " + path.toStdString() + ": " + text);
    }
    zip_error_fini(&error);
    zip_register_progress_callback_with_state(zip, 0.001, onWriteProgress, nullptr, nullptr);
    return std::unique_ptr<ZipOut>(new ZipOut(zip, path, std::move(output), std::move(journal)));
  }

  ~ZipOut() { discard(); }

  void addJson(const QString& name, const std::string& text) {
    void* data = std::malloc(text.size());
    if (!data) throw std::bad_alloc();
    std::memcpy(data, text.data(), text.size());
    zip_source_t* source = zip_source_buffer(zip_, data, text.size(), 1);
    if (!source) {
      std::free(data);
      throw zipFailure(QStringLiteral("Cannot add ") + name, zip_);
    }
    const zip_int64_t index = add(name, source);
    if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kJsonLevel) != 0) {
      throw zipFailure(QStringLiteral("Cannot compress ") + name, zip_);
    }
  }

  // Adds the file stored without compression, keeping its modification time
  // and permission bits; its bytes are read only while the archive is
  // written. False when there is no file.
  bool addFile(const QString& name, const QString& file) {
    const QByteArray native = QFile::encodeName(file);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return false;
      throw std::system_error(errno, std::generic_category(), "Cannot examine " + file.toStdString());
    }
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(file.toStdString() + " is not a regular file");
    zip_source_t* source = zip_source_file(zip_, native.constData(), 0, 0);
    if (!source) throw zipFailure(QStringLiteral("Cannot read ") + file, zip_);
    const auto index = static_cast<zip_uint64_t>(add(name, source));
    const zip_uint32_t attributes = (static_cast<zip_uint32_t>(S_IFREG) | (st.st_mode & 07777)) << 16;
    if (zip_set_file_compression(zip_, index, ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_mtime(zip_, index, st.st_mtime, 0) != 0 ||
        zip_file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX, attributes) != 0) {
      throw zipFailure(QStringLiteral("Cannot add ") + name, zip_);
    }
    return true;
  }

  // Writes the archive on the thread pool. On failure the archive is
  // discarded and the file at the path removed before the error passes on.
  QCoro::Task<> close() {
    zip_t* zip = std::exchange(zip_, nullptr);
    const QString path = path_;
    std::shared_ptr<BesideOutput> output = std::exchange(output_, nullptr);
    auto task = runOffThread([zip, path, output]() {
      if (zip_close(zip) != 0) {
        // A failure of the file system (a full disk) keeps the system's error.
        zip_error_t* error = zip_get_error(zip);
        int systemError = output->systemError();
        if (systemError == 0 && zip_error_system_type(error) == ZIP_ET_SYS) systemError = zip_error_code_system(error);
        const std::runtime_error failure = zipFailure(QStringLiteral("Cannot write ") + path, zip);
        zip_discard(zip);
        removeQuietly(path);
        if (systemError != 0) throw FileWriteError(systemError, "Cannot write " + path.toStdString());
        throw failure;
      }
      try {
        output->keep();
      } catch (...) {
        removeQuietly(path);
        throw;
      }
    });
    co_await std::move(task);
  }

  // Drops what was added and removes any file at the path.
  void discard() {
    if (!zip_) return;
    zip_discard(std::exchange(zip_, nullptr));
    removeQuietly(path_);
  }

 private:
  ZipOut(zip_t* zip, QString path, std::shared_ptr<BesideOutput> output, std::unique_ptr<ExportJournal> journal)
      : zip_(zip), path_(std::move(path)), journal_(std::move(journal)), output_(std::move(output)) {}

  zip_int64_t add(const QString& name, zip_source_t* source) {
    const zip_int64_t index = zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      throw zipFailure(QStringLiteral("Cannot add ") + name, zip_);
    }
    return index;
  }

  zip_t* zip_;
  QString path_;
  std::unique_ptr<ExportJournal> journal_;
  // Its temporary file goes (unless kept) after the archive is discarded,
  // before the note of it.
  std::shared_ptr<BesideOutput> output_;
};

}  // namespace

int ExportResult::jobsSkippedTotal() const {
  int total = 0;
  for (const int count : jobsSkipped) total += count;
  return total;
}

JobBundleWriter::JobBundleWriter(JobBundleCollaborators collaborators) : collaborators_(std::move(collaborators)) {}

namespace {

struct WriteContext {
  SqliteDatabase& db;
  const CoreJobCodec& core;
  const JobBundleCollaborators& collaborators;
  QString appVersion;
  QString documentsRoot;
};

// Adds one job's manifest, job.json and photos under prefix; gives the number
// of photos whose file was missing.
int writeJobEntries(ZipOut& zip, const WriteContext& ctx, const JobHead& head, const JobBundleCodec& codec,
                    const QString& prefix) {
  const BundleTables core = ctx.core.exportTables(ctx.db, head.id);
  const BundleTables module = codec.exportTables(ctx.db, head.id);

  const DbRow& jobRow = ctx.core.jobRow(core);
  const JobBundleManifest manifest =
      JobBundleManifest::job(ctx.appVersion, ctx.collaborators.currentTime(),
                             jobRow.asInt(QStringLiteral("owner_user_id")), head.jobUuid, head.cargoType);
  zip.addJson(prefix + QStringLiteral("manifest.json"), manifest.toJsonString());

  Json jobJson = Json::object();
  jobJson["core"] = bundleTablesToJson(core);
  jobJson["module"] = bundleTablesToJson(module);
  zip.addJson(prefix + QStringLiteral("job.json"), dumpJsonPretty(jobJson));

  QStringList paths;
  QSet<QString> seen;
  for (const QString& path : ctx.core.photoPaths(core) + codec.photoPaths(module)) {
    if (!seen.contains(path)) {
      seen.insert(path);
      paths << path;
    }
  }
  int missing = 0;
  for (const QString& path : paths) {
    if (!zip.addFile(prefix + path, ctx.documentsRoot + QLatin1Char('/') + path)) {
      logLine(kTag, QStringLiteral("photo missing on disk, exported without file: ") + path);
      ++missing;
    }
  }
  return missing;
}

}  // namespace

QCoro::Task<ExportResult> JobBundleWriter::exportJob(long long jobId, QString outputPath) {
  const JobBundleCollaborators c = collaborators_.resolved();
  SqliteDatabase& db = c.handle();
  const JobHead head = loadJob(db, jobId);
  const std::shared_ptr<const JobBundleCodec> codec = c.codecFor(head.cargoType);
  if (!codec) throw BundleModuleUnavailableError(head.cargoType);
  const WriteContext ctx{db, core_, c, c.appVersion(), c.documentsRoot()};

  std::unique_ptr<ZipOut> zip = ZipOut::create(outputPath, ctx.documentsRoot);
  ExportResult result;
  result.photosMissing = writeJobEntries(*zip, ctx, head, *codec, QString());  // a failure discards (~ZipOut)
  co_await zip->close();
  result.jobsWritten = 1;
  co_return result;
}

QCoro::Task<ExportResult> JobBundleWriter::exportAll(ExportProgress onProgress, QString outputPath) {
  const JobBundleCollaborators c = collaborators_.resolved();
  SqliteDatabase& db = c.handle();
  std::vector<JobHead> heads;
  for (const DbRow& row :
       db.query(QStringLiteral("SELECT %1 FROM jobs ORDER BY id ASC").arg(QLatin1String(kHeadColumns)))) {
    heads.push_back(headFromRow(row));
  }
  const WriteContext ctx{db, core_, c, c.appVersion(), c.documentsRoot()};

  std::unique_ptr<ZipOut> zip = ZipOut::create(outputPath, ctx.documentsRoot);
  ExportResult result;
  std::vector<BundleJobSummary> summaries;
  const int total = static_cast<int>(heads.size());
  for (int i = 0; i < total; ++i) {
    const JobHead& head = heads[static_cast<size_t>(i)];
    if (const std::shared_ptr<const JobBundleCodec> codec = c.codecFor(head.cargoType)) {
      const QString prefix = QStringLiteral("jobs/") + head.jobUuid + QLatin1Char('/');
      result.photosMissing += writeJobEntries(*zip, ctx, head, *codec, prefix);
      summaries.push_back(BundleJobSummary{head.jobUuid, head.cargoType, head.name, head.vessel, head.port, head.date});
    } else {
      result.jobsSkipped[head.cargoType] += 1;
    }
    if (onProgress) onProgress(i + 1, total);
  }
  result.jobsWritten = static_cast<int>(summaries.size());
  const JobBundleManifest root =
      JobBundleManifest::backup(ctx.appVersion, c.currentTime(), c.currentUserId(), std::move(summaries));
  zip->addJson(QStringLiteral("manifest.json"), root.toJsonString());
  co_await zip->close();
  co_return result;
}

int JobBundleWriter::packableJobCount() const {
  const JobBundleCollaborators c = collaborators_.resolved();
  int count = 0;
  for (const DbRow& row :
       c.handle().query(QStringLiteral("SELECT cargo_type, COUNT(*) AS n FROM jobs GROUP BY cargo_type"))) {
    if (c.codecFor(row.asText(QStringLiteral("cargo_type")).value_or(QString())))
      count += static_cast<int>(row.asInt(QStringLiteral("n")).value_or(0));
  }
  return count;
}

void JobBundleWriter::sweepTemporaries(const QString& documentsRoot) {
  sweepTemporaries(documentsRoot, crashLeftoverRunStart());
}

QStringList JobBundleWriter::outputFolders() {
  const QString root = AppPaths::tempRoot();
  return {QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(kExportFolderName)),
          QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(kSyncFolderName))};
}

namespace {

// Whether a journal note's text names an output the program writes: one
// absolute path, plainly written (no line break, no "." or ".." step),
// directly in one of the folders, which is a folder of this user's and not
// a link.
bool isOwnOutput(const QString& output, const QStringList& folders) {
  if (output.isEmpty() || !QDir::isAbsolutePath(output) || QDir::cleanPath(output) != output) return false;
  for (const QChar c : output) {
    if (c.category() == QChar::Other_Control) return false;
  }
  const QString folder = QFileInfo(output).path();
  if (!folders.contains(folder)) return false;
  struct stat st {};
  return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

namespace {

// The longest note read: a path the system takes, and a little more.
constexpr qsizetype kJournalNoteBytes = 8192;

// A descriptor closed when it goes.
class JournalFd {
 public:
  explicit JournalFd(int fd) : fd_(fd) {}
  ~JournalFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalFd(const JournalFd&) = delete;
  JournalFd& operator=(const JournalFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The text of the note `name` in the journal folder: read only when it is a
// plain file of this user's, opened by the folder's descriptor without
// following a link and without waiting (a pipe, a device, a socket is never
// opened), and at most kJournalNoteBytes of it. None for anything else.
std::optional<QByteArray> readJournalNote(int journal, const char* name) {
  struct stat listed {};
  if (::fstatat(journal, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode)) return std::nullopt;
  const JournalFd note(::openat(journal, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (note.get() < 0) return std::nullopt;
  struct stat held {};
  // What was opened, not what was listed: the name may have been swapped.
  if (::fstat(note.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) return std::nullopt;
  QByteArray text(kJournalNoteBytes + 1, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(note.get(), text.data() + got, static_cast<size_t>(text.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  if (got > kJournalNoteBytes) return QByteArray();  // longer than any path: names nothing
  text.truncate(got);
  return text;
}

}  // namespace

void JobBundleWriter::sweepTemporaries(const QString& documentsRoot, const QDateTime& before) {
  const QString journalPath = documentsRoot + QLatin1Char('/') + kJournalFolder;
  // The folder itself, never through a link: a link there leads elsewhere,
  // and nothing is read or removed through it.
  const JournalFd journal(
      ::open(QFile::encodeName(journalPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (journal.get() < 0) {
    if (errno != ENOENT) {
      logLine(kTag, QStringLiteral("start-up: the notes of unfinished exports are not read: %1 is not a folder of "
                                   "this user's (%2)")
                        .arg(journalPath, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return;
  }
  struct stat folder {};
  if (::fstat(journal.get(), &folder) != 0 || folder.st_uid != ::geteuid()) {
    logLine(kTag, QStringLiteral("start-up: the notes of unfinished exports are not read: %1 is not this user's")
                      .arg(journalPath));
    return;
  }
  // The names first, on a descriptor of the listing's own; the notes are
  // read and removed by the folder's.
  std::vector<QByteArray> names;
  {
    const int listing = ::fcntl(journal.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
      if (listing >= 0) ::close(listing);
      return;
    }
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray name(entry->d_name);
      if (name.endsWith(".path")) names.push_back(name);
    }
    ::closedir(dir);
  }
  const QStringList folders = outputFolders();
  for (const QByteArray& name : names) {
    const std::optional<QByteArray> text = readJournalNote(journal.get(), name.constData());
    if (text) {
      const QString output = QString::fromUtf8(*text);
      if (isOwnOutput(output, folders)) {
        // Taken only as the start-up sweep takes a leftover: unlocked, this
        // user's, last changed before this run began.
        for (const QString& removed : removeCrashLeftoversBeside(output, before)) {
          logLine(kTag, QStringLiteral("start-up: temporary file of an unfinished export removed: ") + removed);
        }
      } else if (!output.isEmpty()) {
        logLine(kTag, QStringLiteral("start-up: a note of an unfinished export names no file of the export folders; "
                                     "nothing removed for it"));
      }
    }
    // The name in the journal goes, whatever stands there (a link goes, its
    // target stays); a folder of that name stays.
    const bool removed = ::unlinkat(journal.get(), name.constData(), 0) == 0;
    if (!text) {
      logLine(kTag, QStringLiteral("start-up: a note of an unfinished export is not a plain file of this user's: "
                                   "not read, %1: %2")
                        .arg(removed ? QStringLiteral("removed") : QStringLiteral("left where it is"),
                             journalPath + QLatin1Char('/') + QFile::decodeName(name)));
    }
  }
}

QCoro::Task<Json> JobBundleWriter::buildJobJson(long long jobId) {
  const JobBundleCollaborators c = collaborators_.resolved();
  SqliteDatabase& db = c.handle();
  const JobHead head = loadJob(db, jobId);
  const std::shared_ptr<const JobBundleCodec> codec = c.codecFor(head.cargoType);
  if (!codec) throw BundleModuleUnavailableError(head.cargoType);
  co_return jobDocument(db, head.id, *codec);
}

Json JobBundleWriter::jobDocument(SqliteDatabase& db, long long jobId, const JobBundleCodec& codec) {
  Json json = Json::object();
  json["core"] = bundleTablesToJson(CoreJobCodec().exportTables(db, jobId));
  json["module"] = bundleTablesToJson(codec.exportTables(db, jobId));
  return json;
}

}  // namespace tw
