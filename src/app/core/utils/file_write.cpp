#include "core/utils/file_write.h"

#include "core/utils/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

namespace tw {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Between the destination's name and the random digits of a temporary file.
constexpr char kTemporaryMark[] = ".tw-";
constexpr int kNameMax = 255;

std::string pathText(const QString& path) { return path.toStdString(); }

// The most bytes of a file name the folder takes: 255 on the usual Linux
// file systems, fewer on some.
int nameLimit(const QByteArray& folder) {
  const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
  return limit > 0 && limit < kNameMax ? static_cast<int>(limit) : kNameMax;
}

// The destination's name as it stands in its temporary's name: whole, or cut
// at a character boundary so that "." + it + ".tw-" + eight digits fits the
// limit. Only the temporary's name is ever shortened, never the file's.
QByteArray temporaryNamePart(const QByteArray& name, int limit) {
  const qsizetype room = limit - 1 - qsizetype(sizeof(kTemporaryMark) - 1) - 8;
  if (name.size() <= room) return name;
  qsizetype cut = std::max<qsizetype>(room, 1);
  // Never between the bytes of one UTF-8 character.
  while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.left(cut);
}

// Takes the writer's lock on a new temporary file. False where the file
// system has no such locks: a sweep there cannot take the file either.
bool lockWhileWriting(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Whether path still names the file open as fd.
bool stillNamed(const QByteArray& path, int fd) {
  struct stat byName {};
  struct stat byDescriptor {};
  return ::lstat(path.constData(), &byName) == 0 && ::fstat(fd, &byDescriptor) == 0 &&
         byName.st_dev == byDescriptor.st_dev && byName.st_ino == byDescriptor.st_ino;
}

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
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const QByteArray part = temporaryNamePart(QFile::encodeName(info.fileName()), nameLimit(folder));
  for (int attempt = 0; attempt < 64; ++attempt) {
    const QByteArray name = QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    const QByteArray native = folder + "/." + part + kTemporaryMark + name;
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw FileWriteError(errno, "Could not write " + pathText(destination));
    }
    // Held until the file is renamed or removed: the start-up sweep of
    // another program never takes a file whose lock it cannot have.
    if (lockWhileWriting(fd) && !stillNamed(native, fd)) {
      // Taken by a sweep between the create and the lock: another name.
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = native;
    return;
  }
  throw FileWriteError(EEXIST, "Could not write " + pathText(destination));
}

FileBeside::~FileBeside() {
  // Removed while still locked, so no sweep sees it unlocked under its name.
  if (!committed_ && !path_.isEmpty()) ::unlink(path_.constData());
  if (fd_ >= 0) ::close(fd_);
}

QString FileBeside::path() const { return QFile::decodeName(path_); }

void FileBeside::keepModeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    ::fchmod(fd_, st.st_mode & 07777);
  }
}

void FileBeside::commit(qint64 expected, SyncToDevice sync) {
  const std::string failed = "Could not write " + pathText(destination_);
  if (sync == SyncToDevice::yes && ::fsync(fd_) != 0) throw FileWriteError(errno, failed);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileWriteError(errno, failed);
  if (st.st_size != expected) throw FileWriteError(EIO, failed);
  // A second descriptor keeps the lock while the first is closed and its
  // close checked (a network file system reports late failures there).
  const int keeper = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  const int closed = ::close(fd_);
  const int closeError = errno;
  fd_ = keeper;
  if (closed != 0 && closeError != EINTR) throw FileWriteError(closeError, failed);
  if (::rename(path_.constData(), QFile::encodeName(destination_).constData()) != 0) {
    throw FileWriteError(errno, failed);
  }
  committed_ = true;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (sync == SyncToDevice::no) return;
  // The new name on the device too; a folder that cannot be synced (some
  // file systems refuse) still holds the synced file.
  const Descriptor folder(
      ::open(QFile::encodeName(QFileInfo(destination_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY));
  if (folder.fd >= 0) ::fsync(folder.fd);
}

bool isFileBesideName(std::string_view name) {
  constexpr std::string_view mark = kTemporaryMark;
  constexpr size_t digits = 8;
  // "." + at least one byte of a name + ".tw-" + the digits, nothing after.
  if (name.size() < 2 + mark.size() + digits || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - mark.size() - digits);
  if (tail.substr(0, mark.size()) != mark) return false;
  for (const char c : tail.substr(mark.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool isFileBesideName(const QString& fileName) {
  const QByteArray native = QFile::encodeName(fileName);
  return isFileBesideName(std::string_view(native.constData(), static_cast<size_t>(native.size())));
}

void makeFolders(const QString& path) {
  const QByteArray native = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  struct stat st {};
  if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  // Each missing folder from the top down, so the system's error is that of
  // the folder that could not be made (ENOSPC on a full disk).
  for (qsizetype at = 1; at <= native.size(); ++at) {
    if (at < native.size() && native[at] != '/') continue;
    const QByteArray part = native.left(at);
    if (::mkdir(part.constData(), 0777) == 0 || errno == EEXIST) continue;
    const int error = errno;
    if (::stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    throw FileWriteError(error, "Could not create the folder " + QFile::decodeName(part).toStdString());
  }
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw FileWriteError(ENOTDIR, "Could not create the folder " + pathText(path));
  }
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
