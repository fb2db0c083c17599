#include "core/utils/program_files.h"

#include "core/database/app_database.h"
#include "core/utils/app_paths.h"
#include "core/utils/documents_folder_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <optional>

namespace tw {
namespace {

// The names SQLite and the one-program lock give their files in the
// documents folder.
const QStringList& programFileNames() {
  static const QStringList names{
      QString::fromLatin1(AppDatabase::kFileName),
      QString::fromLatin1(AppDatabase::kFileName) + QStringLiteral("-wal"),
      QString::fromLatin1(AppDatabase::kFileName) + QStringLiteral("-shm"),
      QString::fromLatin1(AppDatabase::kFileName) + QStringLiteral("-journal"),
      QString::fromLatin1(DocumentsFolderLock::kFileName),
  };
  return names;
}

// The identity of the file at path, links followed; none when nothing is
// there.
std::optional<std::pair<dev_t, ino_t>> identityOf(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

QString canonicalDocumentsFolder() { return QFileInfo(AppPaths::documentsDir()).canonicalFilePath(); }

}  // namespace

QString programFileRefusal(const QString& path) {
  return QStringLiteral("%1 holds Tidewick's own data and cannot be chosen here. Choose another file.")
      .arg(QFileInfo(path).fileName());
}

ProgramFileError::ProgramFileError(const QString& path) : std::runtime_error(programFileRefusal(path).toStdString()) {}

bool holdsProgramData(const QString& path) {
  const auto chosen = identityOf(path);
  if (!chosen) return false;
  const QString documents = AppPaths::documentsDir();
  for (const QString& name : programFileNames()) {
    if (identityOf(documents + QLatin1Char('/') + name) == chosen) return true;
  }
  return false;
}

bool isProgramOwnedDestination(const QString& path) {
  if (holdsProgramData(path)) return true;
  const QString documents = canonicalDocumentsFolder();
  if (documents.isEmpty()) return false;
  const QFileInfo info(path);
  // A new name: only the program's own names in the documents folder itself.
  if (programFileNames().contains(info.fileName()) && QFileInfo(info.absolutePath()).canonicalFilePath() == documents) {
    return true;
  }
  // A file there: replacing one inside the documents folder replaces what the
  // program stored.
  const QString target = info.canonicalFilePath();
  return !target.isEmpty() && target.startsWith(documents + QLatin1Char('/'));
}

void refuseProgramData(const QString& path) {
  if (holdsProgramData(path)) throw ProgramFileError(path);
}

}  // namespace tw
