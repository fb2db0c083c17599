#include "core/utils/documents_folder_lock.h"

#include "core/utils/private_runtime_folder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tw {
namespace {

QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Takes the lock on fd without waiting: 0, or the system's error (EWOULDBLOCK
// when another holds it).
int lockNow(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// The lock file cannot be made in a folder this user may not write (a
// read-only mount, a folder of another's).
bool folderCannotTakeIt(int error) { return error == EROFS || error == EACCES || error == EPERM; }

// A lock file in the private runtime folder is used only when it is this
// user's own regular file that nobody else may open: another user who could
// open it could hold its lock and keep the program from starting.
bool isOwnPrivateFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

DocumentsFolderLock::DocumentsFolderLock(QString folder) : folder_(std::move(folder)) {}

DocumentsFolderLock::~DocumentsFolderLock() { unlock(); }

QString DocumentsFolderLock::filePath() const { return folder_ + QLatin1Char('/') + QLatin1String(kFileName); }

QString DocumentsFolderLock::readOnlyFolderLockPath(const QString& folder) {
  return privateRuntimePathFor(folder, QStringLiteral(".lock"));
}

DocumentsFolderLock::State DocumentsFolderLock::tryLock() {
  if (state_ == State::Held) return state_;
  error_.clear();
  const QByteArray path = QFile::encodeName(filePath());
  // Close-on-exec: a program started from here (the browser) must not keep
  // the folder locked after Tidewick has ended.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    if (folderCannotTakeIt(error)) return tryLockReadOnlyFolder(error);
    error_ = systemErrorText(error);
    return state_ = State::Failed;
  }
  const int error = lockNow(fd);
  if (error != 0) {
    ::close(fd);
    if (error == EWOULDBLOCK) return state_ = State::HeldElsewhere;
    error_ = systemErrorText(error);
    return state_ = State::Failed;
  }
  fd_ = fd;
  return state_ = State::Held;
}

DocumentsFolderLock::State DocumentsFolderLock::tryLockReadOnlyFolder(int createError) {
  const QString runtimePath = readOnlyFolderLockPath(folder_);
  if (runtimePath.isEmpty()) {
    error_ = systemErrorText(createError);
    if (privateRuntimeFolder().isEmpty()) error_ += QStringLiteral("; no folder of this user's alone holds its lock");
    return state_ = State::Failed;
  }
  const int runtime =
      ::open(QFile::encodeName(runtimePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (runtime < 0) {
    error_ = systemErrorText(errno);
    return state_ = State::Failed;
  }
  if (!isOwnPrivateFile(runtime)) {
    ::close(runtime);
    error_ = QStringLiteral("%1 is not this user's alone").arg(runtimePath);
    return state_ = State::Failed;
  }
  int error = lockNow(runtime);
  // A lock file the folder already holds (made while it could be written) is
  // taken too, so a program that reaches the folder by a path where it can be
  // written is kept out as well.
  int inFolder = -1;
  if (error == 0) {
    inFolder = ::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (inFolder >= 0) error = lockNow(inFolder);
  }
  if (error != 0) {
    ::close(runtime);
    if (inFolder >= 0) ::close(inFolder);
    if (error == EWOULDBLOCK) return state_ = State::HeldElsewhere;
    error_ = systemErrorText(error);
    return state_ = State::Failed;
  }
  fd_ = runtime;
  folderFd_ = inFolder;
  return state_ = State::Held;
}

void DocumentsFolderLock::unlock() {
  for (int* fd : {&fd_, &folderFd_}) {
    if (*fd < 0) continue;
    ::flock(*fd, LOCK_UN);
    ::close(*fd);
    *fd = -1;
  }
  state_ = State::Unlocked;
}

}  // namespace tw
