#pragma once
// Importing a ".twjob" or ".twbackup" file: the file is chosen, its jobs are
// described against this device, the user decides about jobs already here,
// the importer runs under a progress dialog and the result is shown. One
// import runs at a time, whichever screen starts it.

#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_manifest.h"
#include "core/export/bundle/job_bundle_reader.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tw {

class SqliteDatabase;

// What the flow knows about a chosen file before importing it.
struct BundleFileDescription {
  BundleKind kind = BundleKind::job;
  std::vector<BundleJobDescription> jobs;
};

enum class BundleImportStage { reading, importing };

// The title and text of the dialog that reports a failed import. An import
// that failed for want of room says "The disk is full." where the general
// text says "Something went wrong while importing."; one refused by a
// read-only database says only that (readOnlyImportText), whatever the stage.
struct BundleFailureTexts {
  QString title;
  QString text;
};
BundleFailureTexts bundleImportFailureTexts(std::exception_ptr error, BundleImportStage stage);

// "The database is read-only, so nothing can be imported."
QString readOnlyImportText();

// The failure dialog of a backup whose import stopped part-way, after done
// jobs (in file order) were handled with decision: what is now on this device
// and what is not, by name (ten at most per list, then how many more).
// "Restored 1 of 3 jobs: "Alpha". "Beta" could not be read: the file is
// damaged. The 1 job after it was not imported: "Gamma"." Titled "Restore
// stopped part-way" once a job was handled; before that, as
// bundleImportFailureTexts.
BundleFailureTexts bundleRestoreStoppedTexts(const BundleFileDescription& description, ExistingJobDecision decision,
                                             int done, std::exception_ptr error);

// True for the extensions "twjob" and "twbackup", whatever their case.
bool isBundleFileName(const QString& path);

using DescribeBundle = std::function<QCoro::Task<BundleFileDescription>(QString path)>;
using ImportBundle =
    std::function<QCoro::Task<ImportResult>(QString path, ExistingJobCallback onExisting, ImportProgress onProgress)>;
// Throws when the database cannot take an import (SqliteDatabase::requireWritable).
using WritableCheck = std::function<void()>;

class BundleImportFlow {
 public:
  // Defaults: the reader's description against the app database, the
  // program's importer, and the app database's own check. A database that
  // is read-only is said before a file is asked for.
  explicit BundleImportFlow(DescribeBundle describe = {}, ImportBundle import = {}, WritableCheck requireWritable = {});
  static BundleImportFlow& shared();

  // The whole flow; completes when it has ended, whatever the outcome.
  QCoro::Task<> run(QPointer<QWidget> screen);
  bool isBusy() const { return busy_; }

 private:
  QCoro::Task<std::optional<ExistingJobDecision>> decideJob(QPointer<QWidget> screen,
                                                            const BundleFileDescription& description);
  QCoro::Task<std::optional<ExistingJobDecision>> decideBackup(QPointer<QWidget> screen,
                                                               const BundleFileDescription& description);

  DescribeBundle describe_;
  ImportBundle import_;
  WritableCheck requireWritable_;
  bool busy_ = false;
};

// Describes the file with the job bundle reader against db (default: the open
// app database, else the state error), closing the reader before this
// returns, also on failure.
QCoro::Task<BundleFileDescription> describeBundleFile(QString path, SqliteDatabase* db = nullptr,
                                                      CodecLookup codecFor = {});

// The entry of the settings screen.
QCoro::Task<> importFromFileFlow(QWidget* screen);

}  // namespace tw
