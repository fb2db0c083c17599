#include "core/utils/documents_folder_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tw {

DocumentsFolderLock::DocumentsFolderLock(QString folder) : folder_(std::move(folder)) {}

DocumentsFolderLock::~DocumentsFolderLock() { unlock(); }

QString DocumentsFolderLock::filePath() const { return folder_ + QLatin1Char('/') + QLatin1String(kFileName); }

DocumentsFolderLock::State DocumentsFolderLock::tryLock() {
  if (state_ == State::Held) return state_;
  error_.clear();
  const QByteArray path = QFile::encodeName(filePath());
  // Close-on-exec: a program started from here (the browser) must not keep
  // the folder locked after Tidewick has ended.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return state_ = State::Failed;
  }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return state_ = State::HeldElsewhere;
    error_ = QString::fromLocal8Bit(std::strerror(error));
    return state_ = State::Failed;
  }
  fd_ = fd;
  return state_ = State::Held;
}

void DocumentsFolderLock::unlock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
  state_ = State::Unlocked;
}

}  // namespace tw
