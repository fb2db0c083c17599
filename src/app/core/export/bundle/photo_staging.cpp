#include "core/export/bundle/photo_staging.h"

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/bundle/bundle_files.h"
#include "core/export/bundle/bundle_json.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tw::photo_staging {
namespace {

const QString kTag = QStringLiteral("[JobBundle]");
const QString kStagingPrefix = QStringLiteral(".import_");
const QString kMarkerSuffix = QStringLiteral(".commit");
const QString kAsidePrefix = QStringLiteral(".replaced_");
const QString kOrphaned = QStringLiteral(".orphaned");

// A marker is a few lines of text; anything larger is not one of ours.
constexpr qint64 kMaxMarkerBytes = 64LL * 1024 * 1024;

QString asideFolder(const QString& photosRoot, const QString& jobUuid) {
  return photosRoot + QLatin1Char('/') + kAsidePrefix + jobUuid;
}

QString jobFolder(const QString& photosRoot, long long jobId) {
  return photosRoot + QLatin1Char('/') + QString::number(jobId);
}

// "photos/<id>/job/a/b.jpg" as "job/a/b.jpg".
QString belowJobFolder(const QString& path) { return path.section(QLatin1Char('/'), 2); }

std::optional<QString> readMarker(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMarkerBytes) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

bool isPlainFolder(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QString stagingFolder(const QString& photosRoot, const QString& jobUuid) {
  return photosRoot + QLatin1Char('/') + kStagingPrefix + jobUuid;
}

QString markerFile(const QString& photosRoot, const QString& jobUuid) {
  return stagingFolder(photosRoot, jobUuid) + kMarkerSuffix;
}

QString fingerprintOf(const QString& updatedAt, const QList<std::pair<QString, QString>>& pathsAndStamps) {
  Json photos = Json::array();
  for (const auto& [path, stamp] : pathsAndStamps) {
    photos.push_back(Json::array({belowJobFolder(path).toStdString(), stamp.toStdString()}));
  }
  return QString::fromStdString(dumpJson(Json::array({updatedAt.toStdString(), std::move(photos)})));
}

std::optional<QString> fingerprintOf(SqliteDatabase& db, long long jobId) {
  const std::optional<DbRow> job = db.queryFirst(QStringLiteral("SELECT updated_at FROM jobs WHERE id = ?"), {jobId});
  if (!job) return std::nullopt;
  QList<std::pair<QString, QString>> photos;
  for (const DbRow& row : db.query(
           QStringLiteral("SELECT filepath, created_at FROM job_photos WHERE job_id = ? ORDER BY id ASC"), {jobId})) {
    photos.append(
        {dbValueText(row.value(QStringLiteral("filepath"))), dbValueText(row.value(QStringLiteral("created_at")))});
  }
  return fingerprintOf(dbValueText(job->value(QStringLiteral("updated_at"))), photos);
}

void writeMarker(const QString& photosRoot, const QString& jobUuid, const QString& fingerprint) {
  const QString path = markerFile(photosRoot, jobUuid);
  const QByteArray bytes = fingerprint.toUtf8();
  const int fd = openForWritingNoFollow(path);
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "Cannot write " + path.toStdString());
    }
    data += n;
    left -= n;
  }
  // The marker must be on disk before the rows it describes are committed.
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw std::system_error(error, std::generic_category(), "Cannot write " + path.toStdString());
}

void discardStaging(const QString& photosRoot, const QString& jobUuid) {
  removeTree(stagingFolder(photosRoot, jobUuid));
  removeTree(markerFile(photosRoot, jobUuid));
}

void moveOrphanAside(const QString& photosRoot, long long jobId) {
  const QString folder = jobFolder(photosRoot, jobId);
  if (!pathExists(folder)) return;
  // A link or file where a job's folder belongs is refused, not adopted.
  if (!isPlainFolder(folder)) {
    throw std::runtime_error("Refusing to write below " + folder.toStdString() + ": it is not a plain folder");
  }
  makeFoldersNoFollow(photosRoot, kOrphaned);
  const QString base = photosRoot + QLatin1Char('/') + kOrphaned + QLatin1Char('/') + QString::number(jobId);
  for (int attempt = 1;; ++attempt) {
    const QString target = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
    try {
      renameNoReplace(folder, target);
      logLine(kTag, QStringLiteral("photos/%1 belongs to no job; moved aside to %2")
                        .arg(jobId)
                        .arg(QDir(photosRoot).relativeFilePath(target)));
      return;
    } catch (const std::system_error& e) {
      if (e.code().value() != EEXIST && e.code().value() != ENOTEMPTY) throw;
    }
  }
}

void putInPlace(const QString& photosRoot, const QString& jobUuid, long long jobId) {
  const QString staging = stagingFolder(photosRoot, jobUuid);
  const QString target = jobFolder(photosRoot, jobId);
  const QString aside = asideFolder(photosRoot, jobUuid);
  try {
    removeTree(aside);  // left by an earlier run that ended halfway
    if (pathExists(target)) renameNoReplace(target, aside);
    bundleCrashPoint("import.aside");
    renameNoReplace(staging, target);
  } catch (const std::system_error&) {
    throw std::runtime_error("Cannot rename file to '" + target.toStdString() + "'");
  }
  bundleCrashPoint("import.moved");
  removeTree(aside);
  removeTree(markerFile(photosRoot, jobUuid));
}

void settle(SqliteDatabase& db, const QString& photosRoot, const QString& jobUuid) {
  const QString staging = stagingFolder(photosRoot, jobUuid);
  if (!pathExists(staging)) {
    removeTree(markerFile(photosRoot, jobUuid));
    return;
  }
  std::optional<long long> jobId;
  if (const std::optional<DbRow> job =
          db.queryFirst(QStringLiteral("SELECT id FROM jobs WHERE job_uuid = ?"), {jobUuid})) {
    jobId = job->asInt(QStringLiteral("id"));
  }
  const std::optional<QString> marker = readMarker(markerFile(photosRoot, jobUuid));
  if (jobId && marker && isPlainFolder(staging) && fingerprintOf(db, *jobId) == marker) {
    putInPlace(photosRoot, jobUuid, *jobId);
    logLine(kTag, QStringLiteral("staged photos of job %1 put in place").arg(*jobId));
  } else {
    discardStaging(photosRoot, jobUuid);
    logLine(kTag, QStringLiteral("staged photos of an unfinished import removed (%1%2)").arg(kStagingPrefix, jobUuid));
  }
}

void sweep(SqliteDatabase& db, const QString& documentsRoot) {
  const QString photosRoot = QDir::cleanPath(documentsRoot) + QStringLiteral("/photos");
  const QDir photos(photosRoot);
  if (!photos.exists()) return;
  const auto names = [&photos](const QString& pattern) {
    return photos.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name);
  };

  for (const QString& name : names(kStagingPrefix + QLatin1Char('*'))) {
    if (name.endsWith(kMarkerSuffix)) continue;
    try {
      settle(db, photosRoot, name.mid(kStagingPrefix.size()));
    } catch (const std::exception& e) {
      logLine(kTag, QStringLiteral("start-up: cannot clear %1: %2").arg(name, QString::fromUtf8(e.what())));
    }
  }
  for (const QString& name : names(kStagingPrefix + QLatin1Char('*') + kMarkerSuffix)) {
    removeTree(photosRoot + QLatin1Char('/') + name);
    logLine(kTag, QStringLiteral("start-up: marker of an unfinished import removed (%1)").arg(name));
  }
  for (const QString& name : names(kAsidePrefix + QLatin1Char('*'))) {
    removeTree(photosRoot + QLatin1Char('/') + name);
    logLine(kTag, QStringLiteral("start-up: replaced photos removed (%1)").arg(name));
  }
}

}  // namespace tw::photo_staging
