/*
 * Turns a caught exception into short wording for the user. Each classifier rethrows the
 * exception_ptr to recover its type, then checks the SQLite code, the errno value or the message.
 * databaseFailureReason() yields a reason for the failures it recognises, and the public text
 * functions differ in their fallback and in the words they put around it.
 */
#include "core/database/write_failure.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/utils/log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tw {
namespace {

const char* const kDiskFull = "the disk is full.";

// Extended SQLite codes keep the primary code in their low byte: 1032 & 0xff is 8,
// SQLITE_READONLY. The foreign key code, 787, must be tested whole and first, because its low byte
// is 19, the code shared by all constraint failures, which would end in the default sentence.
QString reasonForCode(int extendedCode) {
  if (extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY) return QStringLiteral("the job no longer exists.");
  switch (extendedCode & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("the database is read-only.");
    case SQLITE_FULL: return QString::fromLatin1(kDiskFull);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("the database is in use by another program.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("the database file is damaged.");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return QStringLiteral("the database file could not be written.");
    default: return QStringLiteral("the change could not be stored.");
  }
}

// The reason for a failure of the database itself (an SQLite error, a job
// row gone, the database not open) or of a full disk; none for any other
// error.
std::optional<QString> databaseFailureReason(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined, so null is answered before the try.
  if (!error) return std::nullopt;
  // Also catches a full disk reported as std::system_error, which the handlers below would leave
  // without a reason.
  if (isDiskFullFailure(error)) return QString::fromLatin1(kDiskFull);
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    return reasonForCode(e.code());
  } catch (const JobGoneError&) {
    return QStringLiteral("the job no longer exists.");
  } catch (const std::logic_error& e) {
    // Only the message text tells this logic_error from others, which fall through to no reason.
    if (std::strcmp(e.what(), AppDatabase::kNotInitializedMessage) == 0) {
      return QStringLiteral("the database is not open.");
    }
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

bool isDiskFullFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    return (e.code() & 0xff) == SQLITE_FULL;
  } catch (const std::system_error& e) {
    const std::error_category& category = e.code().category();
    // An error number has its meaning only within its category, so the value is compared only
    // under these two.
    return (category == std::generic_category() || category == std::system_category()) &&
           (e.code().value() == ENOSPC || e.code().value() == EDQUOT);
  } catch (...) {
  }
  return false;
}

bool isReadOnlyFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    // Narrower than the "read-only" wording: SQLITE_PERM and SQLITE_AUTH get that sentence from
    // reasonForCode() but give false here.
    return (e.code() & 0xff) == SQLITE_READONLY;
  } catch (...) {
  }
  return false;
}

JobGoneError::JobGoneError(long long jobId)
    : std::runtime_error("No job with id " + std::to_string(jobId) + " to write") {}

// A null error also gets the general sentence.
QString writeFailureReason(std::exception_ptr error) {
  return databaseFailureReason(error).value_or(QStringLiteral("the change could not be stored."));
}

QString writeFailurePhrase(std::exception_ptr error) {
  QString reason = writeFailureReason(error);
  if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  return reason;
}

QString userMessageForWriteFailure(std::exception_ptr error) {
  return QString::fromUtf8(kCouldNotSavePrefix) + writeFailureReason(error);
}

// A DatabaseError with an unlisted code still gets reasonForCode()'s default sentence, so its own
// text is not shown. describeException() runs in either case, since value_or() evaluates its
// argument first.
QString failureNoticeText(std::exception_ptr error) {
  return databaseFailureReason(error).value_or(describeException(error));
}

void logWriteFailure(const QString& tag, std::exception_ptr error) {
  logLine(tag, QStringLiteral("write failed: ") + describeException(error));
}

}  // namespace tw
