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
// A crash (the process killed, the power cut) can leave such a temporary file
// behind; removeLeftoverTemporaries clears them away at the next start.
//
// Blocking: large files are written on a worker thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>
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
// + eight hex digits, open for reading and writing, that takes the
// destination's name once complete (commit). Removed when it goes
// uncommitted. For writers that fill a file themselves (a zip archive
// written as it is made); writeFileReplacing and copyFileReplacing use it.
class FileBeside {
 public:
  // Throws ProgramFileError for the program's own data files, FileWriteError
  // when no file can be made in the destination's folder.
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
  // FileWriteError; the file is then removed when this goes.
  void commit(qint64 expected);

 private:
  QString destination_;
  QByteArray path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Whether fileName is the name FileBeside gives its temporary files: "." +
// a name + ".tw-" + eight lowercase hex digits, nothing more.
bool isFileBesideName(const QString& fileName);

// Removes the temporary files FileBeside left in folder (and, when
// recursive, in its subfolders; links are never followed) that were last
// modified before `before`: only regular files whose name isFileBesideName,
// never another file. Returns the removed files' paths. A folder that cannot
// be read or a file that cannot be removed is passed over.
QStringList removeLeftoverTemporaries(const QString& folder, bool recursive, const QDateTime& before);

// Writes bytes to path, replacing what stands there.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// Copies source's content to destination, replacing what stands there. A
// destination that is the source itself gets an identical copy.
void copyFileReplacing(const QString& source, const QString& destination);

}  // namespace tw
