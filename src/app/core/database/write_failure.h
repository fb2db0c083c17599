#pragma once
// What a failed write tells the surveyor: a short reason in the program's
// words, never the database's text or SQL. The detail goes to the console
// (logWriteFailure) and, where the caller already records failures there, to
// the crash log.
//
//   } catch (...) {
//     logWriteFailure(QStringLiteral("[Particulars]"), std::current_exception());
//     error_ = userMessageForWriteFailure(std::current_exception());  // "Couldn't save — the database is read-only."
//   }
//   // A screen with its own lead-in keeps it: "Changes not saved: " + writeFailureReason(error).

#include <QString>

#include <exception>
#include <stdexcept>

namespace tw {

// A write that found no row of its job: the job was deleted meanwhile (by
// another window, a sync, a restore). Its reason is "the job no longer
// exists.".
class JobGoneError : public std::runtime_error {
 public:
  explicit JobGoneError(long long jobId);
};

// The lead-in of userMessageForWriteFailure.
inline constexpr const char* kCouldNotSavePrefix = "Couldn't save — ";

// A failure for want of room: the database's SQLITE_FULL, or a file that
// could not be written with ENOSPC or EDQUOT (any std::system_error, as the
// file writers throw: FileWriteError, the photo store's FileSystemError).
bool isDiskFullFailure(std::exception_ptr error);

// A failure because the database cannot be written: SQLite's SQLITE_READONLY
// (a read-only file or folder, writes switched off).
bool isReadOnlyFailure(std::exception_ptr error);

// The reason, starting in lower case and ending with a full stop:
// "the database is read-only.", "the disk is full." (also for a file, see
// isDiskFullFailure), "the database is in use
// by another program.", "the job no longer exists." (a row whose job or
// survey was deleted), "the database file is damaged.", "the database file
// could not be written.", "the database is not open.", or "the change could
// not be stored." for anything else.
QString writeFailureReason(std::exception_ptr error);

// The reason without its full stop, for a sentence that goes on: "Copy failed
// - nothing was created (" + writeFailurePhrase(error) + ")".
QString writeFailurePhrase(std::exception_ptr error);

// "Couldn't save — " and the reason.
QString userMessageForWriteFailure(std::exception_ptr error);

// The words a notice appends for a failure of work that also writes ("Report
// generation failed: …", "Could not capture label: …"): the reason above for
// a failure of the database (never its SQL) or of a full disk, the error's
// own sentence for anything else (a file, a camera, a template).
QString failureNoticeText(std::exception_ptr error);

// The console line "<tag> write failed: <the exception's own text>".
void logWriteFailure(const QString& tag, std::exception_ptr error);

}  // namespace tw
