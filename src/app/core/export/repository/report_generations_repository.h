#pragma once
// The one access path to report_generations, the saved reports of every job.
//
// Database work is synchronous (one connection on the user-interface thread);
// the operations that also touch files are tasks. Every database step fails
// with "AppDatabase.initialize() has not been called." while the database is
// not open. Rows leave with their job by the foreign key's cascade;
// cleanupForJob removes the files.

#include "core/export/models/report_generation.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

class QDateTime;

namespace tw {

class AppDatabase;
class PhotoStorageService;

class ReportGenerationsRepository {
 public:
  ReportGenerationsRepository(AppDatabase& database, PhotoStorageService& storage);
  explicit ReportGenerationsRepository(AppDatabase& database);  // the shared photo store
  ReportGenerationsRepository();                                // AppDatabase::instance()

  static ReportGenerationsRepository& instance();

  // Inserts the record's columns (its id is ignored); the new row id.
  long long create(const ReportGeneration& generation);

  // The job's reports of one module, newest first; of two saved in the same
  // instant the later row first. A row that cannot be read fails the whole
  // list.
  QList<ReportGeneration> listForJob(long long jobId, const QString& moduleType);

  // Records the whole report files of the job's folder that no row of the
  // job names, as reports of moduleType: a report written and then left
  // unrecorded, the program ended between the two or its row refused. Whole
  // means a regular ".docx" file under its own name (a report being written
  // is a hidden temporary file beside it) last changed before `before` (the
  // start of this run of the program, so that a report this run is saving
  // is never taken). Each is recorded as written when it was last changed,
  // with its size and an empty survey type, which the file does not tell.
  // The rows stored.
  QList<ReportGeneration> adoptUnrecorded(long long jobId, const QString& moduleType, const QDateTime& before);

  // Throws the database's read-only failure when no report can be recorded
  // (SqliteDatabase::requireWritable).
  void requireWritable();

  // The number of the job's reports of one module.
  int countForJob(long long jobId, const QString& moduleType);

  // The documents folder joined with the record's relativePath (through the
  // photo store, the keeper of stored paths).
  QString absolutePathFor(const ReportGeneration& generation) const;

  // Deletes the file (when there is one), then the row. A file that cannot be
  // deleted is logged and the row goes anyway.
  QCoro::Task<> deleteGeneration(ReportGeneration generation);

  // Deletes the folder "reports/job_<id>" with its files through the photo
  // store (nothing happens when it does not exist); no rows are touched.
  QCoro::Task<> cleanupForJob(long long jobId);

  // "reports/job_<id>", relative to the documents folder.
  static QString jobReportsFolder(long long jobId);

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
};

}  // namespace tw
