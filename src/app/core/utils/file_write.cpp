#include "core/utils/file_write.h"

#include "core/utils/program_files.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace tw {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Between the destination's name and the random digits of a temporary file.
constexpr char kTemporaryMark[] = ".tw-";

std::string pathText(const QString& path) { return path.toStdString(); }

// A descriptor closed when it goes, unless closed (and checked) before.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void writeAll(int fd, const char* data, qint64 size, const QString& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min(size, kChunk)));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing on a regular file means no room.
    if (n <= 0) throw FileWriteError(n == 0 ? ENOSPC : errno, "Could not write " + pathText(path));
    data += n;
    size -= n;
  }
}

// Writes a new file at destination with what fill writes into its
// descriptor; fill gives the number of bytes it wrote.
void replaceWith(const QString& destination, const std::function<qint64(int fd)>& fill) {
  FileBeside file(destination);
  file.keepModeOf(destination);
  const qint64 written = fill(file.fd());
  file.commit(written);
}

}  // namespace

FileBeside::FileBeside(const QString& destination) : destination_(destination) {
  refuseProgramData(destination);
  const QFileInfo info(destination);
  const QString folder = info.absolutePath();
  for (int attempt = 0; attempt < 64; ++attempt) {
    const QString name = QStringLiteral("%1/.%2%3%4")
                             .arg(folder, info.fileName(), QLatin1String(kTemporaryMark))
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray native = QFile::encodeName(name);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      path_ = native;
      return;
    }
    if (errno != EEXIST) throw FileWriteError(errno, "Could not write " + pathText(destination));
  }
  throw FileWriteError(EEXIST, "Could not write " + pathText(destination));
}

FileBeside::~FileBeside() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.isEmpty()) ::unlink(path_.constData());
}

QString FileBeside::path() const { return QFile::decodeName(path_); }

void FileBeside::keepModeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    ::fchmod(fd_, st.st_mode & 07777);
  }
}

void FileBeside::commit(qint64 expected) {
  const std::string failed = "Could not write " + pathText(destination_);
  if (::fsync(fd_) != 0) throw FileWriteError(errno, failed);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileWriteError(errno, failed);
  if (st.st_size != expected) throw FileWriteError(EIO, failed);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && errno != EINTR) throw FileWriteError(errno, failed);
  if (::rename(path_.constData(), QFile::encodeName(destination_).constData()) != 0) {
    throw FileWriteError(errno, failed);
  }
  committed_ = true;
  // The new name on the device too; a folder that cannot be synced (some
  // file systems refuse) still holds the synced file.
  const Descriptor folder(
      ::open(QFile::encodeName(QFileInfo(destination_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY));
  if (folder.fd >= 0) ::fsync(folder.fd);
}

bool isFileBesideName(const QString& fileName) {
  static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tw-[0-9a-f]{8}$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern.match(fileName).hasMatch();
}

QStringList removeLeftoverTemporaries(const QString& folder, bool recursive, const QDateTime& before) {
  QStringList removed;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                  recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    it.next();
    if (!isFileBesideName(it.fileName())) continue;
    // The entry as it stands now, never through a link.
    struct stat st {};
    const QByteArray native = QFile::encodeName(it.filePath());
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000) >= before) continue;
    if (::unlink(native.constData()) == 0) removed << it.filePath();
  }
  return removed;
}

FileWriteError::FileWriteError(int errorNumber, const std::string& what)
    : std::system_error(errorNumber, std::generic_category(), what) {}

bool FileWriteError::isDiskFull() const { return code().value() == ENOSPC || code().value() == EDQUOT; }

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
  replaceWith(path, [&](int fd) {
    writeAll(fd, bytes.constData(), bytes.size(), path);
    return static_cast<qint64>(bytes.size());
  });
}

void copyFileReplacing(const QString& source, const QString& destination) {
  refuseProgramData(source);
  const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) throw FileWriteError(errno, "Could not read " + pathText(source));
  replaceWith(destination, [&](int fd) {
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    qint64 total = 0;
    for (;;) {
      const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FileWriteError(errno, "Could not read " + pathText(source));
      if (n == 0) break;
      writeAll(fd, buffer.data(), n, destination);
      total += n;
    }
    return total;
  });
}

}  // namespace tw
