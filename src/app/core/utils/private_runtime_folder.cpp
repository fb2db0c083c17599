#include "core/utils/private_runtime_folder.h"

#include "core/utils/app_paths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace tw {

bool isPrivateFolder(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
  // Looked at through a descriptor of its own, never through a link.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool looked = ::fstat(fd, &st) == 0;
  ::close(fd);
  return looked && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

QString privateRuntimeFolder() {
  const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (isPrivateFolder(runtime)) return runtime;
  QString temporary;
  try {
    temporary = AppPaths::tempRoot();
  } catch (const std::exception&) {
    return {};  // no private temporary folder either
  }
  const QString folder = temporary + QStringLiteral("/runtime");
  // Made here with no access for others; one that stands there already is
  // taken only when it is this user's alone.
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolder(folder) ? folder : QString();
}

QString privateRuntimePathFor(const QString& folder, const QString& suffix) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return {};
  const QString runtime = privateRuntimeFolder();
  if (runtime.isEmpty()) return {};
  return runtime +
         QStringLiteral("/tidewick-folder-%1-%2")
             .arg(static_cast<qulonglong>(st.st_dev), 0, 16)
             .arg(static_cast<qulonglong>(st.st_ino), 0, 16) +
         suffix;
}

}  // namespace tw
