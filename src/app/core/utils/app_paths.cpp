#include "core/utils/app_paths.h"

#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/private_runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace tw {
namespace {

const QString kTag = QStringLiteral("[Files]");

QString ensureDir(const QString& path) {
  QDir().mkpath(path);
  return QDir(path).absolutePath();
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void noPrivateFolder(const QString& what, const QString& where, const QString& reason) {
  const QString message =
      QStringLiteral("Tidewick could not make a private folder for its %1 in %2: %3.").arg(what, where, reason);
  logLine(kTag, message);
  throw PrivateFolderError(message.toStdString());
}

// A folder only this user may enter, at path as the environment names it. An
// existing folder owned by somebody else is not used; a fresh private one
// beside it is.
QString ensurePrivateDir(const QString& path, const QString& what) {
  QDir().mkpath(path);
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
    if ((st.st_mode & 0077) != 0) ::chmod(native.constData(), 0700);
    return QDir(path).absolutePath();
  }
  int error = 0;
  for (int i = 1; i < 100; ++i) {
    const QString alt = path + QLatin1Char('-') + QString::number(i);
    const QByteArray altNative = QFile::encodeName(alt);
    if (::mkdir(altNative.constData(), 0700) == 0) return QDir(alt).absolutePath();
    error = errno;
    if (::lstat(altNative.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) == 0) {
      return QDir(alt).absolutePath();
    }
  }
  noPrivateFolder(
      what, path,
      error == EEXIST
          ? QStringLiteral("%1 and the names beside it are taken by other users").arg(QFileInfo(path).fileName())
          : systemReason(error));
}

// Held while a folder is chosen in place of a taken one, so that two
// threads do not make two.
std::mutex choosingMutex;

// This user's private folders in shared whose names start with prefix; the
// first of them by name, or empty when there is none.
QString firstOwnFolder(const QString& shared, const QString& prefix) {
  QStringList names;
  if (DIR* dir = ::opendir(QFile::encodeName(shared).constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QString name = QFile::decodeName(entry->d_name);
      if (name.startsWith(prefix) && isPrivateFolder(shared + QLatin1Char('/') + name)) names << name;
    }
    ::closedir(dir);
  }
  if (names.isEmpty()) return {};
  std::sort(names.begin(), names.end());
  return shared + QLatin1Char('/') + names.first();
}

// The program's private folder in the shared temporary folder, which every
// user may write: "tidewick-<uid>" when it is this user's alone (made here
// when missing). Anybody may have made that name first, so when it is
// another user's, a link, or open to others, it is one of this user's own
// "tidewick-<uid>-…" folders there (the first by name, so every run finds the
// same one), made with a random part nobody can claim first (mkdtemp) when
// there is none.
QString privateFolderIn(const QString& shared) {
  const QString fixed = shared + QStringLiteral("/tidewick-") + QString::number(::getuid());
  ::mkdir(QFile::encodeName(fixed).constData(), 0700);  // what stands there is looked at next
  if (isPrivateFolder(fixed)) return fixed;

  const std::lock_guard<std::mutex> lock(choosingMutex);
  const QString prefix = QFileInfo(fixed).fileName() + QLatin1Char('-');
  if (const QString found = firstOwnFolder(shared, prefix); !found.isEmpty()) return found;
  QByteArray pattern = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
  if (!::mkdtemp(pattern.data())) noPrivateFolder(QStringLiteral("temporary files"), shared, systemReason(errno));
  const QString made = QFile::decodeName(pattern);
  // Another start may have made one at the same moment: both take the first.
  QString chosen = firstOwnFolder(shared, prefix);
  if (chosen.isEmpty()) chosen = made;
  if (chosen != made) ::rmdir(pattern.constData());
  logLine(kTag, QStringLiteral("%1 is not a folder of this user's alone; temporary files go to %2").arg(fixed, chosen));
  return chosen;
}

}  // namespace

QString AppPaths::documentsDir() {
  const QString env = qEnvironmentVariable("TIDEWICK_DOCUMENTS_DIR");
  if (!env.isEmpty()) return ensureDir(env);
  QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/Documents");
  return ensureDir(base + QStringLiteral("/Tidewick"));
}

QString AppPaths::tempRoot() {
  const QString env = qEnvironmentVariable("TIDEWICK_TEMP_DIR");
  if (!env.isEmpty()) return ensurePrivateDir(env, QStringLiteral("temporary files"));
  return privateFolderIn(QDir::tempPath());
}

QString AppPaths::tempRootPlace() {
  const QString env = qEnvironmentVariable("TIDEWICK_TEMP_DIR");
  return env.isEmpty() ? QDir::tempPath() : env;
}

QString AppPaths::cacheDir() {
  const QString env = qEnvironmentVariable("TIDEWICK_CACHE_DIR");
  if (!env.isEmpty()) return ensurePrivateDir(env, QStringLiteral("cache"));
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
  return ensurePrivateDir(base + QStringLiteral("/tidewick"), QStringLiteral("cache"));
}

QString AppPaths::inDocuments(const QString& relative) { return documentsDir() + QLatin1Char('/') + relative; }

std::unique_ptr<QFile> AppPaths::createTempFile(const QString& prefix, const QString& suffix) {
  const QString root = tempRoot();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::current()->now().time_since_epoch()).count() +
        attempt;
    auto file = std::make_unique<QFile>(root + QLatin1Char('/') + prefix + QString::number(micros) + suffix);
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
  }
  throw std::runtime_error("Could not create a temporary file in " + root.toStdString());
}

}  // namespace tw
