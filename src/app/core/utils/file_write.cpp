#include "core/utils/file_write.h"

#include "core/utils/program_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace tw {
namespace {

constexpr qint64 kChunk = 1 << 20;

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

// A new file beside destination that takes its name once complete; removed
// when it goes uncommitted.
class FileBeside {
 public:
  explicit FileBeside(const QString& destination) : destination_(destination) {
    const QFileInfo info(destination);
    const QString folder = info.absolutePath();
    for (int attempt = 0; attempt < 64; ++attempt) {
      const QString name = QStringLiteral("%1/.%2.tw-%3")
                               .arg(folder, info.fileName())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
      const QByteArray native = QFile::encodeName(name);
      const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.fd = fd;
        path_ = native;
        return;
      }
      if (errno != EEXIST) throw FileWriteError(errno, "Could not write " + pathText(destination));
    }
    throw FileWriteError(EEXIST, "Could not write " + pathText(destination));
  }
  ~FileBeside() {
    if (!committed_ && !path_.isEmpty()) ::unlink(path_.constData());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  int fd() const { return fd_.fd; }

  // Gives the file the mode of the regular file it replaces, so a saved copy
  // keeps the permissions its place had.
  void keepModeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
      ::fchmod(fd_.fd, st.st_mode & 07777);
    }
  }

  // Syncs the bytes to the device, checks that all `expected` of them are
  // there, and renames the file over the destination.
  void commit(qint64 expected) {
    const std::string failed = "Could not write " + pathText(destination_);
    if (::fsync(fd_.fd) != 0) throw FileWriteError(errno, failed);
    struct stat st {};
    if (::fstat(fd_.fd, &st) != 0) throw FileWriteError(errno, failed);
    if (st.st_size != expected) throw FileWriteError(EIO, failed);
    const int closed = ::close(fd_.fd);
    fd_.fd = -1;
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

 private:
  QString destination_;
  QByteArray path_;
  Descriptor fd_;
  bool committed_ = false;
};

// Writes a new file at destination with what fill writes into its
// descriptor; fill gives the number of bytes it wrote.
void replaceWith(const QString& destination, const std::function<qint64(int fd)>& fill) {
  refuseProgramData(destination);
  FileBeside file(destination);
  file.keepModeOf(destination);
  const qint64 written = fill(file.fd());
  file.commit(written);
}

}  // namespace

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
