#pragma once
// The crash log: every unexpected error of the program, written as framed
// text entries into plain files under <documents>/logs so that a user can
// later read, copy and send them.
//
// Each run writes "crash_<runStartMs>.log"; once a part has reached 1 MiB the
// next entry starts "crash_<runStartMs>_2.log", then "_3", and so on (the size
// is checked before the append, so an entry is never split). At init the
// crash files beyond the ten newest are deleted. Until init has completed,
// entries are printed to the console instead.
//
// File work runs on one private writer thread, one job at a time in the order
// of the calls: appends never block the user-interface thread and land in the
// order they were recorded, and a listLogs/readLog issued after a record sees
// that record's entry. The record operations return at once and never throw.

#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>

namespace tw {

// One crash log file of the logs folder.
struct LogFileEntry {
  QString name;  // file name without folder
  qint64 sizeBytes = 0;
  QDateTime modified;
};

// What the interface toolkit knows of an error raised while it handled an
// event (building, laying out or drawing a screen).
struct ToolkitErrorReport {
  QString library;  // the part of the toolkit that caught the error
  QString context;  // empty when the report has none
  QString error;
  QString stack;  // empty: the stack at the moment of recording is written
};

class CrashLogger {
 public:
  static constexpr qint64 kPartLimitBytes = 1048576;
  static constexpr int kKeptFiles = 10;
  // The library named in entries of errors caught while delivering an event.
  static constexpr const char* kToolkitLibrary = "QtWidgets";

  // The program's logger: <documents>/logs, the current clock.
  static CrashLogger& instance();

  // logsDir empty: AppPaths::documentsDir() + "/logs", taken at init.
  // clock null: Clock::current() at each use.
  explicit CrashLogger(QString logsDir = {}, std::shared_ptr<Clock> clock = nullptr);
  ~CrashLogger();
  CrashLogger(const CrashLogger&) = delete;
  CrashLogger& operator=(const CrashLogger&) = delete;

  // Opens the logs folder for this run and deletes the crash files beyond the
  // ten newest. A failure is printed to the console ("CrashLogger init
  // failed: ") and leaves the logger uninitialised; it never propagates.
  // Calls after a successful one, or while one is running, do nothing.
  QCoro::Task<> init();
  bool isInitialised() const { return initialised_.load(); }

  void recordZoneError(std::exception_ptr error, const QString& stack);
  void recordPlatformError(std::exception_ptr error, const QString& stack);
  void recordPanecraftError(const ToolkitErrorReport& report);
  void recordHandledException(std::exception_ptr error, const QString& stack, const QString& note = {});

  // Every crash log file of the folder, newest modification first; empty
  // before init or when the folder is gone.
  QCoro::Task<QList<LogFileEntry>> listLogs();
  // The whole file as UTF-8; "" when there is no such file, before init, or
  // when name is not a plain crash log file name. Throws std::runtime_error
  // when an existing file cannot be read.
  QCoro::Task<QString> readLog(QString name);
  // The file this run writes to, once every entry recorded before the call is
  // on disk; "" before init or when no file was written.
  QCoro::Task<QString> currentLogPath();
  // Deletes the named crash log file; deleting the part being written moves
  // writing to a new part. A name that is not a plain crash log file name does
  // nothing. Throws std::runtime_error when an existing file cannot be removed.
  QCoro::Task<> deleteLog(QString name);
  // Deletes every crash log file it can (others are skipped) and moves
  // writing to a new part.
  QCoro::Task<> deleteAllLogs();

  // Points the zone, toolkit and platform error sinks of ErrorHooks at this
  // logger. The toolkit sink also prints the toolkit's usual console report.
  // The sinks are reset when this logger is destroyed.
  void installErrorHooks();

  // "crash_" ... ".log" with no "/", "\\" or "..": the only names any
  // operation touches.
  static bool isCrashLogName(const QString& name);

 private:
  // Owned by the writer thread: only jobs on pool_ read or change it.
  struct Files {
    QString dir;
    long long runStartMs = 0;
    int segmentIndex = 1;
    QString currentFile;
  };

  void writeEntry(const QString& body);
  TimePoint now() const;

  // Writer-thread jobs.
  void openRun(const QString& dir, long long runStartMs);
  void rotate() const;
  void append(const QByteArray& framed);
  void moveToNextPart();
  QString partPath(int segment) const;

  QString logsDirOverride_;
  std::shared_ptr<Clock> clock_;
  std::atomic<bool> initialised_{false};
  bool hooksInstalled_ = false;
  bool initRunning_ = false;
  Files files_;
  QThreadPool pool_;
};

}  // namespace tw
