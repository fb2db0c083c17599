#include "core/logging/crash_logger.h"

#include "core/async/error_hooks.h"
#include "core/logging/secret_redaction.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "core/utils/time_stamps.h"

#include <qcoro/qcorofuture.h>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace tw {
namespace {

const QString kPrefix = QStringLiteral("crash_");
const QString kSuffix = QStringLiteral(".log");

// The outcome of a writer-thread job that may fail with a file-system error.
template <typename T>
struct Outcome {
  T value{};
  QString error;  // empty on success
  QString stack;
};

struct Nothing {};

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

template <typename T>
T unwrap(Outcome<T> outcome) {
  if (!outcome.error.isEmpty()) fail(outcome.error);
  return std::move(outcome.value);
}

template <typename T, typename Fn>
Outcome<T> capture(Fn&& fn) {
  Outcome<T> outcome;
  try {
    outcome.value = fn();
  } catch (...) {
    outcome.error = describeException(std::current_exception());
    outcome.stack = captureStack();
  }
  return outcome;
}

// Run stamp of a crash log file name: the text between "crash_" and ".log",
// cut before its first "_", as an integer. None when it is not one.
std::optional<long long> runStampOf(const QString& name) {
  const QString middle = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const QString stamp = middle.section(QLatin1Char('_'), 0, 0);
  bool ok = false;
  const long long value = stamp.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// The crash log files directly in dir (regular files only).
QFileInfoList crashFilesIn(const QString& dir) {
  QFileInfoList files;
  const QFileInfoList all = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& info : all) {
    if (CrashLogger::isCrashLogName(info.fileName())) files << info;
  }
  return files;
}

void printToConsole(const QString& text) { qWarning().noquote() << text; }

// Adds the entry to the file whole or not at all: a new part is written
// beside its name and renamed (a full disk leaves no empty file), an entry
// that does not fit in an existing part is cut off again.
void appendWhole(const QString& path, const QByteArray& text) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) fail(QStringLiteral("Could not open ") + path + QStringLiteral(": ") + errnoText());
    writeFileReplacing(path, text);
    return;
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fail(QStringLiteral("Could not open ") + path + QStringLiteral(": ") + errnoText());
  }
  bool written = true;
  qsizetype done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      written = false;
      break;
    }
    done += n;
  }
  const int error = errno;
  if (written) {
    ::fsync(fd);
  } else {
    ::ftruncate(fd, before.st_size);
  }
  ::close(fd);
  if (!written) {
    errno = error;
    fail(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + errnoText());
  }
}

// Body lines each end with a line break; a multi-line stack is written as it is.
void addLine(QString& body, const QString& line) {
  body += line;
  if (!line.endsWith(QLatin1Char('\n'))) body += QLatin1Char('\n');
}

QString errorText(std::exception_ptr error) { return redactSecrets(describeException(error)); }

QString framed(const std::string& stamp, const QString& body) {
  return QStringLiteral("===== ") + QString::fromStdString(stamp) + QStringLiteral(" =====\n") + body +
         QStringLiteral("=====\n\n");
}

}  // namespace

CrashLogger& CrashLogger::instance() {
  static CrashLogger logger;
  return logger;
}

CrashLogger::CrashLogger(QString logsDir, std::shared_ptr<Clock> clock)
    : logsDirOverride_(std::move(logsDir)), clock_(std::move(clock)) {
  pool_.setMaxThreadCount(1);
}

CrashLogger::~CrashLogger() {
  if (hooksInstalled_) ErrorHooks::resetSinks();
  pool_.waitForDone();
}

bool CrashLogger::isCrashLogName(const QString& name) {
  return name.startsWith(kPrefix) && name.endsWith(kSuffix) && name.size() >= kPrefix.size() + kSuffix.size() &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

TimePoint CrashLogger::now() const { return (clock_ ? clock_ : Clock::current())->now(); }

// ---- init and rotation ----

// Coroutines here never pass a temporary with a destructor inside a co_await
// expression (each job is a named local): GCC 12 destroys such temporaries
// twice when the coroutine suspends.

QCoro::Task<> CrashLogger::init() {
  // A call while another is still opening the log, or after success, is ignored.
  if (initialised_.load() || initRunning_) co_return;
  initRunning_ = true;
  Outcome<Nothing> outcome;
  try {
    const QString dir =
        logsDirOverride_.isEmpty() ? AppPaths::documentsDir() + QStringLiteral("/logs") : logsDirOverride_;
    const long long runStartMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
    const auto job = [this, dir, runStartMs]() {
      return capture<Nothing>([&]() {
        openRun(dir, runStartMs);
        rotate();
        return Nothing{};
      });
    };
    outcome = co_await QtConcurrent::run(&pool_, job);
  } catch (...) {
    outcome.error = describeException(std::current_exception());
    outcome.stack = captureStack();
  }
  initRunning_ = false;
  if (!outcome.error.isEmpty()) {
    printToConsole(QStringLiteral("CrashLogger init failed: ") + outcome.error + QLatin1Char('\n') + outcome.stack);
    co_return;
  }
  initialised_.store(true);
}

void CrashLogger::openRun(const QString& dir, long long runStartMs) {
  if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) fail(QStringLiteral("Cannot create the folder ") + dir);
  files_.dir = dir;
  files_.runStartMs = runStartMs;
  files_.segmentIndex = 1;
  files_.currentFile = partPath(1);
}

void CrashLogger::rotate() const {
  QFileInfoList files = crashFilesIn(files_.dir);
  if (files.size() <= kKeptFiles) return;

  // Oldest first by run stamp; a name without a readable stamp counts as
  // oldest. Ties go by name, so the order is total and repeatable.
  struct Candidate {
    std::optional<long long> stamp;
    QString name;
    QString path;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(files.size());
  for (const QFileInfo& info : files) {
    candidates.push_back({runStampOf(info.fileName()), info.fileName(), info.absoluteFilePath()});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.stamp.has_value() != b.stamp.has_value()) return !a.stamp.has_value();
    if (a.stamp && *a.stamp != *b.stamp) return *a.stamp < *b.stamp;
    return a.name < b.name;
  });

  const size_t excess = candidates.size() - kKeptFiles;
  for (size_t i = 0; i < excess; ++i) {
    QFile::remove(candidates[i].path);  // a file that cannot go is left; the next one is tried
  }
}

QString CrashLogger::partPath(int segment) const {
  QString name = kPrefix + QString::number(files_.runStartMs);
  if (segment > 1) name += QLatin1Char('_') + QString::number(segment);
  return files_.dir + QLatin1Char('/') + name + kSuffix;
}

void CrashLogger::moveToNextPart() {
  if (files_.dir.isEmpty()) return;
  ++files_.segmentIndex;
  files_.currentFile = partPath(files_.segmentIndex);
}

// ---- entries ----

void CrashLogger::recordZoneError(std::exception_ptr error, const QString& stack) {
  try {
    QString body;
    addLine(body, QStringLiteral("Type: ZoneError"));
    addLine(body, QStringLiteral("Error: ") + errorText(error));
    addLine(body, QStringLiteral("Stack:"));
    addLine(body, stack);
    writeEntry(body);
  } catch (...) {
  }
}

void CrashLogger::recordPlatformError(std::exception_ptr error, const QString& stack) {
  try {
    QString body;
    addLine(body, QStringLiteral("Type: PlatformError"));
    addLine(body, QStringLiteral("Error: ") + errorText(error));
    addLine(body, QStringLiteral("Stack:"));
    addLine(body, stack);
    writeEntry(body);
  } catch (...) {
  }
}

void CrashLogger::recordPanecraftError(const ToolkitErrorReport& report) {
  try {
    QString body;
    addLine(body, QStringLiteral("Type: PanecraftError"));
    addLine(body, QStringLiteral("Library: ") + report.library);
    if (!report.context.isEmpty()) addLine(body, QStringLiteral("Context: ") + redactSecrets(report.context));
    addLine(body, QStringLiteral("Error: ") + redactSecrets(report.error));
    addLine(body, QStringLiteral("Stack:"));
    addLine(body, report.stack.isEmpty() ? captureStack() : report.stack);
    writeEntry(body);
  } catch (...) {
  }
}

void CrashLogger::recordHandledException(std::exception_ptr error, const QString& stack, const QString& note) {
  try {
    QString body;
    addLine(body, QStringLiteral("Type: HandledException"));
    if (!note.isEmpty()) addLine(body, QStringLiteral("Note: ") + redactSecrets(note));
    addLine(body, QStringLiteral("Error: ") + errorText(error));
    addLine(body, QStringLiteral("Stack:"));
    addLine(body, stack);
    writeEntry(body);
  } catch (...) {
  }
}

void CrashLogger::writeEntry(const QString& body) {
  if (!initialised_.load()) {
    printToConsole(QStringLiteral("CrashLogger (uninitialised):\n") + body);
    return;
  }
  const QByteArray text = framed(isoUtc(now()), body).toUtf8();
  pool_.start([this, text]() { append(text); });
}

void CrashLogger::append(const QByteArray& text) {
  try {
    if (!files_.dir.isEmpty() && !files_.currentFile.isEmpty()) {
      const QFileInfo current(files_.currentFile);
      if (current.exists() && current.size() >= kPartLimitBytes) moveToNextPart();
    }
    if (files_.currentFile.isEmpty()) return;
    appendWhole(files_.currentFile, text);
  } catch (...) {
    printToConsole(QStringLiteral("CrashLogger write failed: ") + describeException(std::current_exception()) +
                   QLatin1Char('\n') + captureStack());
  }
}

// ---- reading and deleting ----

QCoro::Task<QList<LogFileEntry>> CrashLogger::listLogs() {
  const auto job = [this]() {
    return capture<QList<LogFileEntry>>([&]() {
      QList<LogFileEntry> entries;
      if (files_.dir.isEmpty() || !QFileInfo(files_.dir).isDir()) return entries;
      for (const QFileInfo& info : crashFilesIn(files_.dir)) {
        entries.append({info.fileName(), info.size(), info.lastModified()});
      }
      std::stable_sort(entries.begin(), entries.end(),
                       [](const LogFileEntry& a, const LogFileEntry& b) { return a.modified > b.modified; });
      return entries;
    });
  };
  auto outcome = co_await QtConcurrent::run(&pool_, job);
  co_return unwrap(std::move(outcome));
}

QCoro::Task<QString> CrashLogger::currentLogPath() {
  if (!initialised_.load()) co_return QString();
  // The writer runs its jobs in order, so this one runs after every pending
  // entry.
  const auto job = [this]() { return QFileInfo::exists(files_.currentFile) ? files_.currentFile : QString(); };
  co_return co_await QtConcurrent::run(&pool_, job);
}

QCoro::Task<QString> CrashLogger::readLog(QString name) {
  if (!isCrashLogName(name)) co_return QString();
  const auto job = [this, name]() {
    return capture<QString>([&]() {
      if (files_.dir.isEmpty()) return QString();
      QFile file(files_.dir + QLatin1Char('/') + name);
      if (!file.exists()) return QString();
      if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
      return QString::fromUtf8(file.readAll());
    });
  };
  auto outcome = co_await QtConcurrent::run(&pool_, job);
  co_return unwrap(std::move(outcome));
}

QCoro::Task<> CrashLogger::deleteLog(QString name) {
  if (!isCrashLogName(name)) co_return;
  const auto job = [this, name]() {
    return capture<Nothing>([&]() {
      if (files_.dir.isEmpty()) return Nothing{};
      const QString path = files_.dir + QLatin1Char('/') + name;
      QFile file(path);
      if (!file.exists()) return Nothing{};
      if (!file.remove()) fail(file.errorString());
      if (path == files_.currentFile) moveToNextPart();
      return Nothing{};
    });
  };
  auto outcome = co_await QtConcurrent::run(&pool_, job);
  unwrap(std::move(outcome));
}

QCoro::Task<> CrashLogger::deleteAllLogs() {
  const auto job = [this]() {
    if (files_.dir.isEmpty() || !QFileInfo(files_.dir).isDir()) return;
    for (const QFileInfo& info : crashFilesIn(files_.dir)) QFile::remove(info.absoluteFilePath());
    moveToNextPart();
  };
  co_await QtConcurrent::run(&pool_, job);
}

// ---- error hooks ----

void CrashLogger::installErrorHooks() {
  hooksInstalled_ = true;
  ErrorHooks::setZoneSink([this](std::exception_ptr error, const QString& stack) { recordZoneError(error, stack); });
  ErrorHooks::setToolkitSink([this](std::exception_ptr error, const QString& stack) {
    recordPanecraftError({QString::fromLatin1(kToolkitLibrary), QString(), describeException(error), stack});
    ErrorHooks::presentToolkitError(error, stack);
  });
  ErrorHooks::setPlatformSink(
      [this](std::exception_ptr error, const QString& stack) { recordPlatformError(error, stack); });
}

}  // namespace tw
