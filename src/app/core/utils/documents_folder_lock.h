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

 private:
  QString folder_;
  int fd_ = -1;
  State state_ = State::Unlocked;
  QString error_;
};

}  // namespace tw
