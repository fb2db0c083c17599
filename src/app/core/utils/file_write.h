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
// Blocking: large files are written on a worker thread.

#include <QByteArray>
#include <QString>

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

// Writes bytes to path, replacing what stands there.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// Copies source's content to destination, replacing what stands there. A
// destination that is the source itself gets an identical copy.
void copyFileReplacing(const QString& source, const QString& destination);

}  // namespace tw
