#pragma once
// Exporting one job to a ".twjob" file and every job of the device to one
// ".twbackup" file: the file is written into the private temporary folder
// "tidewick_export" under a progress dialog, offered through the save dialog,
// and the outcome shown in a notice or the "Export failed" dialog. The
// temporary file is always removed; one export of either kind runs at a time.

#include "core/export/bundle/job_bundle_writer.h"
#include "core/utils/clock.h"
#include "platform/file_dialogs.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tw {

class SqliteDatabase;

// One cleaned part of a file name: runs of other characters than letters,
// digits, "_" and "-" become "_", repeated "_" collapse, and leading and
// trailing "_" and "-" go.
QString sanitiseBundleFileNamePart(const QString& text);
// "<name>_<vessel>_<date>.twjob" of the non-empty cleaned parts ("job" for an
// empty name), each cut to kFileNameTextLimit characters.
QString bundleJobFileName(const std::optional<QString>& name, const std::optional<QString>& vessel,
                          const std::optional<QString>& date);
// "Tidewick_Backup_<yyyy-MM-dd>.twbackup" of the local date of time.
QString bundleBackupFileName(TimePoint time);
// The types the save dialogs name: "Tidewick job" (twjob) and "Tidewick
// backup" (twbackup); a file saved under a bare name gets its ending.
FileFilter jobFileFilter();
FileFilter backupFileFilter();
// "1 photo was missing on disk" / "<n> photos were missing on disk"; "" for none.
QString missingPhotosText(int photosMissing);
// The notice after a backup.
QString backupResultMessage(const ExportResult& result);
// What the "Export failed" dialog says about error.
QString exportFailureText(std::exception_ptr error);

// Removes the entries directly in folder modified more than an hour before
// now (links themselves, never their targets); errors are passed over.
void purgeOldExportEntries(const QString& folder, TimePoint now);
// The bytes of the regular files below "<documentsRoot>/photos" (links not
// followed, the importer's ".import_" staging folders left out).
long long measurePhotoBytes(const QString& documentsRoot);

struct BundleExportCollaborators {
  std::function<std::unique_ptr<JobBundleWriter>()> writerFactory;  // default: the program's writer
  std::function<SqliteDatabase&()> database;  // default: the open app database, else the state error
  std::function<QString()> temporaryRoot;     // default: the private temporary root
  std::function<QString()> documentsRoot;     // default: the documents folder
  std::shared_ptr<Clock> clock;               // default: the current clock at each call
};

class BundleExportFlow {
 public:
  static constexpr const char* kFolderName = JobBundleWriter::kExportFolderName;

  explicit BundleExportFlow(BundleExportCollaborators collaborators = {});
  static BundleExportFlow& shared();

  QCoro::Task<> exportJob(QPointer<QWidget> screen, long long jobId);
  QCoro::Task<> exportBackup(QPointer<QWidget> screen);

  bool isBusy() const { return busy_; }
  // "<temporary root>/tidewick_export".
  QString exportFolder() const;
  // Purges the folder's old entries, creates it when missing, and gives the
  // path of fileName inside it.
  QString prepareTemporaryPath(const QString& fileName) const;

 private:
  TimePoint now() const;

  BundleExportCollaborators collaborators_;
  bool busy_ = false;
};

// The entries of the job action menus and of the settings screen.
QCoro::Task<> exportJobFlow(QWidget* screen, long long jobId);
QCoro::Task<> exportBackupFlow(QWidget* screen);

}  // namespace tw
