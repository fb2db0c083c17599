#include "core/export/bundle/bundle_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tw {

bool isInsideFolder(const QString& folder, const QString& path) {
  const QString base = QDir::cleanPath(folder);
  const QString cleaned = QDir::cleanPath(path);
  return cleaned.startsWith(base + QLatin1Char('/')) && cleaned.size() > base.size() + 1;
}

void makeFoldersNoFollow(const QString& root, const QString& relative) {
  QString path = QDir::cleanPath(root);
  const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (part == QLatin1String(".") || part == QLatin1String("..")) {
      throw std::invalid_argument("Folder path has a relative part: " + relative.toStdString());
    }
    path += QLatin1Char('/') + part;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
      if (errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "Cannot examine " + path.toStdString());
      if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "Cannot create folder " + path.toStdString());
      }
      if (::lstat(native.constData(), &st) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot examine " + path.toStdString());
      }
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
      throw std::runtime_error("Refusing to write below " + path.toStdString() + ": it is not a plain folder");
    }
  }
}

void removeTree(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // QDir removes links found inside without following them.
    QDir(path).removeRecursively();
  } else {
    ::unlink(native.constData());
  }
}

int openForWritingNoFollow(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot write " + path.toStdString());
  return fd;
}

void renameNoReplace(const QString& from, const QString& to) {
  if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                  RENAME_NOREPLACE) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "Cannot rename '" + from.toStdString() + "' to '" + to.toStdString() + "'");
  }
}

bool pathExists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace tw
