#pragma once
// One Tidewick per documents folder.
//
// The program takes an exclusive flock() on "tidewick.lock" in the documents
// folder before it opens the database there, and holds it until it ends. A
// flock belongs to the one open file description made here: unlike SQLite's
// POSIX locks it is not dropped when some other descriptor of the file is
// closed, and the kernel releases it when the process ends in any way, so a
// program that crashed leaves nothing that blocks the next start. The file
// itself stays; its presence means nothing.
//
// A folder that cannot take the file (a read-only mount, a folder this user
// may not write) is held through a lock file in the private runtime folder
// instead (core/utils/private_runtime_folder.h: a folder of this user's
// alone), named after the folder's device and inode
// (readOnlyFolderLockPath): every path to that folder leads to the same
// file, so a second start on it is still told another program holds it. That
// file is used only when it is this user's own regular file that nobody else
// may open; without a private runtime folder there is no such lock (Failed).
// A "tidewick.lock" the folder already has is locked as well.

#include <QString>

namespace tw {

class DocumentsFolderLock {
 public:
  static constexpr const char* kFileName = "tidewick.lock";

  enum class State {
    Unlocked,       // not tried yet, or released
    Held,           // this object holds the folder
    HeldElsewhere,  // another process holds it
    Failed,         // the lock file could not be opened or locked (errorText)
  };

  explicit DocumentsFolderLock(QString folder);
  ~DocumentsFolderLock();
  DocumentsFolderLock(const DocumentsFolderLock&) = delete;
  DocumentsFolderLock& operator=(const DocumentsFolderLock&) = delete;

  // Tries once, without waiting. Held again when already held.
  State tryLock();
  void unlock();

  State state() const { return state_; }
  QString folder() const { return folder_; }
  QString filePath() const;
  QString errorText() const { return error_; }

  // The lock file that stands for a folder that cannot take its own:
  // "<private runtime folder>/tidewick-folder-<device>-<inode>.lock" (hex);
  // empty when the folder cannot be looked at or there is no private
  // runtime folder.
  static QString readOnlyFolderLockPath(const QString& folder);

 private:
  State tryLockReadOnlyFolder(int createError);

  QString folder_;
  int fd_ = -1;
  int folderFd_ = -1;  // the folder's own lock file, read-only, beside fd_
  State state_ = State::Unlocked;
  QString error_;
};

}  // namespace tw
