#pragma once
// Writing files that must arrive whole: a report or a job bundle saved where
// the surveyor chose (a USB stick, say), a backup, a stored photo, a saved
// report, the company logo. Each write is checked, the data is synced to the
// device and the file's size checked before it takes its name, so a full disk
// is an error, never a short or empty file. QSaveFile is not used: on Qt 6.4
// its commit() succeeds after a write that failed for want of space.
//
// The bytes go to a temporary file beside the destination (".<name>.tw-…"),
// which is renamed over the destination only once complete: a failure leaves
// whatever stood there as it was and removes the temporary file. A link at
// the destination is replaced, never followed. The program's own data files
// are refused as source or destination (ProgramFileError), before anything is
// opened.
//
// The writer holds an exclusive flock() on its temporary file from its
// creation until it is renamed or removed. A crash (the process killed, the
// power cut) can leave such a file behind; the next start removes it
// (core/utils/crash_leftovers.h), but only when it can take that lock, so a
// file another running program is still writing is never taken.
//
// Blocking: large files are written on a worker thread.

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <system_error>

namespace tw {

// A file that could not be read or written: code() holds the system's error
// (ENOSPC for a full disk), what() the path and the system's text.
class FileWriteError : public std::system_error {
 public:
  FileWriteError(int errorNumber, const std::string& what);
  // The disk (or the user's quota on it) is full.
  bool isDiskFull() const;
};

// A new file beside destination, named "." + the destination's name + ".tw-"
// + eight hex digits, open for reading and writing and locked (flock) while
// it lives, that takes the destination's name once complete (commit).
// Removed when it goes uncommitted. A destination name so long that the
// temporary's name would pass 255 bytes is cut, in the temporary's name
// only, at a character boundary. For writers that fill a file themselves (a
// zip archive written as it is made); writeFileReplacing and
// copyFileReplacing use it.
class FileBeside {
 public:
  // Throws ProgramFileError for the program's own data files, FileWriteError
  // when no file can be made in the destination's folder (isDiskFull when
  // the disk has no room for one more file).
  explicit FileBeside(const QString& destination);
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  int fd() const { return fd_; }
  // The temporary file's path.
  QString path() const;

  // Gives the file the mode of the regular file it replaces, so a saved copy
  // keeps the permissions its place had.
  void keepModeOf(const QString& path);

  // Syncs the bytes to the device, checks that all `expected` of them are
  // there, closes the file and renames it over the destination. Throws
  // FileWriteError; the file is then removed when this goes. Without the
  // sync (SyncToDevice::no) for a file that is only a step on the way (a
  // bundle copied or uploaded from the temporary folder, then deleted): a
  // crash of the program still leaves it whole or not at all.
  enum class SyncToDevice { yes, no };
  void commit(qint64 expected, SyncToDevice sync = SyncToDevice::yes);

 private:
  QString destination_;
  QByteArray path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Whether fileName is the name FileBeside gives its temporary files: "." +
// a name + ".tw-" + eight lowercase hex digits, nothing more (not even a
// final line break). The second form takes the name's bytes as stored.
bool isFileBesideName(const QString& fileName);
bool isFileBesideName(std::string_view name);

// Creates the folder at path with its missing parents. Throws FileWriteError
// with the system's error of the folder that could not be made (isDiskFull
// on a full disk).
void makeFolders(const QString& path);

// Writes bytes to path, replacing what stands there.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// Copies source's content to destination, replacing what stands there. A
// destination that is the source itself gets an identical copy.
void copyFileReplacing(const QString& source, const QString& destination);

}  // namespace tw
