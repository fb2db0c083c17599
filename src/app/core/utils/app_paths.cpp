#include "core/utils/app_paths.h"

#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>

namespace tw {
namespace {

QString ensureDir(const QString& path) {
  QDir().mkpath(path);
  return QDir(path).absolutePath();
}

// A folder only this user may enter. An existing folder owned by somebody
// else or open to others is not used; a fresh private one beside it is.
QString ensurePrivateDir(const QString& path) {
  QDir().mkpath(path);
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
    if ((st.st_mode & 0077) != 0) ::chmod(native.constData(), 0700);
    return QDir(path).absolutePath();
  }
  for (int i = 1; i < 100; ++i) {
    const QString alt = path + QLatin1Char('-') + QString::number(i);
    const QByteArray altNative = QFile::encodeName(alt);
    if (::mkdir(altNative.constData(), 0700) == 0) return QDir(alt).absolutePath();
    if (::lstat(altNative.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) == 0) {
      return QDir(alt).absolutePath();
    }
  }
  throw std::runtime_error("No private folder could be made beside " + path.toStdString());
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
  if (!env.isEmpty()) return ensurePrivateDir(env);
  return ensurePrivateDir(QDir::tempPath() + QStringLiteral("/tidewick-") + QString::number(::getuid()));
}

QString AppPaths::cacheDir() {
  const QString env = qEnvironmentVariable("TIDEWICK_CACHE_DIR");
  if (!env.isEmpty()) return ensurePrivateDir(env);
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
  return ensurePrivateDir(base + QStringLiteral("/tidewick"));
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
