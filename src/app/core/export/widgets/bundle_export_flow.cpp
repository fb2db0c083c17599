#include "core/export/widgets/bundle_export_flow.h"

#include "core/database/sqlite_database.h"
#include "core/database/write_failure.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_worker.h"
#include "core/export/report_text.h"
#include "core/export/widgets/bundle_dialogs.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"
#include "shell/notice_area.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

namespace {

// A copy to the chosen place that failed; its text is the file system's.
class ExportCopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void deleteQuietly(const QString& path) {
  if (path.isEmpty()) return;
  std::error_code ignored;
  const fs::path target(path.toStdString());
  if (fs::is_regular_file(fs::symlink_status(target, ignored))) fs::remove(target, ignored);
}

void showNoticeOn(const QPointer<NoticeArea>& notices, const QString& text) {
  if (notices && !text.isEmpty()) notices->showNotice(Notice{text, std::nullopt, kNoticeDuration});
}

bool sameFile(const QString& a, const QString& b) {
  const QFileInfo first(a);
  const QFileInfo second(b);
  if (first.absoluteFilePath() == second.absoluteFilePath()) return true;
  const QString canonicalFirst = first.canonicalFilePath();
  return !canonicalFirst.isEmpty() && canonicalFirst == second.canonicalFilePath();
}

}  // namespace

QString sanitiseBundleFileNamePart(const QString& text) {
  static const QRegularExpression kOther(QStringLiteral("[^A-Za-z0-9_-]+"));
  static const QRegularExpression kRepeated(QStringLiteral("_{2,}"));
  static const QRegularExpression kEdges(QStringLiteral("^[_-]+|[_-]+$"));
  QString cleaned = text;
  cleaned.replace(kOther, QStringLiteral("_"));
  cleaned.replace(kRepeated, QStringLiteral("_"));
  cleaned.remove(kEdges);
  return cleaned;
}

QString bundleJobFileName(const std::optional<QString>& name, const std::optional<QString>& vessel,
                          const std::optional<QString>& date) {
  // Each part capped: a long name still leaves room for the vessel and the
  // date, and the whole name stays a name the file system takes.
  const auto part = [](const std::optional<QString>& text) {
    return capFileNameText(sanitiseBundleFileNamePart(text.value_or(QString())));
  };
  QString cleanName = part(name);
  if (cleanName.isEmpty()) cleanName = QStringLiteral("job");
  QStringList parts{cleanName};
  for (const QString& cleaned : {part(vessel), part(date)}) {
    if (!cleaned.isEmpty()) parts << cleaned;
  }
  return parts.join(QLatin1Char('_')) + QStringLiteral(".twjob");
}

QString bundleBackupFileName(TimePoint time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
  return QStringLiteral("Tidewick_Backup_") +
         QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()) + QStringLiteral(".twbackup");
}

FileFilter jobFileFilter() { return FileFilter{QStringLiteral("Tidewick job"), {QStringLiteral("twjob")}}; }

FileFilter backupFileFilter() { return FileFilter{QStringLiteral("Tidewick backup"), {QStringLiteral("twbackup")}}; }

QString missingPhotosText(int photosMissing) {
  if (photosMissing <= 0) return {};
  if (photosMissing == 1) return QStringLiteral("1 photo was missing on disk");
  return QString::number(photosMissing) + QStringLiteral(" photos were missing on disk");
}

QString backupResultMessage(const ExportResult& result) {
  QString message = result.jobsWritten == 1 ? QStringLiteral("Backed up 1 job")
                                            : QStringLiteral("Backed up %1 jobs").arg(result.jobsWritten);
  if (result.photosMissing > 0) message += QStringLiteral(", ") + missingPhotosText(result.photosMissing);
  const int skipped = result.jobsSkippedTotal();
  if (skipped == 1) {
    message += QStringLiteral(", 1 job skipped (modules not on this app)");
  } else if (skipped > 1) {
    message += QStringLiteral(", %1 jobs skipped (modules not on this app)").arg(skipped);
  }
  return message;
}

QString exportFailureText(std::exception_ptr error) {
  const QString fileError = QStringLiteral("The file could not be written: ");
  // Said in the program's words, wherever it happened (the temporary file,
  // the copy to a full USB stick).
  if (isDiskFullFailure(error)) return fileError + writeFailureReason(error);
  try {
    if (error) std::rethrow_exception(error);
  } catch (const JobBundleError& e) {
    return e.message();
  } catch (const PrivateFolderError& e) {
    return QString::fromUtf8(e.what());  // what failed and where, in words
  } catch (const std::logic_error& e) {
    return QString::fromUtf8(e.what());
  } catch (const ExportCopyError& e) {
    return fileError + QString::fromUtf8(e.what());
  } catch (const fs::filesystem_error& e) {
    return fileError + QString::fromUtf8(e.what());
  } catch (const std::system_error& e) {
    return fileError + QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Something went wrong while exporting. Please try again.");
}

void purgeOldExportEntries(const QString& folder, TimePoint now) {
  const TimePoint cutoff = now - std::chrono::hours(1);
  std::error_code error;
  fs::directory_iterator entries(fs::path(folder.toStdString()), error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    const TimePoint modified{std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec))};
    if (modified >= cutoff) continue;
    std::error_code ignored;
    // remove_all never follows links: a link goes, its target stays.
    if (S_ISDIR(st.st_mode)) {
      fs::remove_all(entry.path(), ignored);
    } else {
      fs::remove(entry.path(), ignored);
    }
  }
}

long long measurePhotoBytes(const QString& documentsRoot) {
  const fs::path photos = fs::path(documentsRoot.toStdString()) / "photos";
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(photos, error))) return 0;
  long long total = 0;
  fs::recursive_directory_iterator it(photos, fs::directory_options::skip_permission_denied, error);
  if (error) return 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *it;
    if (it.depth() == 0 && entry.path().filename().string().rfind(".import_", 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    std::error_code statError;
    const fs::file_status status = entry.symlink_status(statError);
    if (statError || !fs::is_regular_file(status)) continue;
    const auto size = entry.file_size(statError);
    if (!statError) total += static_cast<long long>(size);
  }
  return total;
}

BundleExportFlow::BundleExportFlow(BundleExportCollaborators collaborators) : collaborators_(std::move(collaborators)) {
  if (!collaborators_.writerFactory) {
    collaborators_.writerFactory = [] { return std::make_unique<JobBundleWriter>(); };
  }
  if (!collaborators_.database) {
    collaborators_.database = []() -> SqliteDatabase& { return JobBundleCollaborators{}.resolved().handle(); };
  }
  if (!collaborators_.temporaryRoot) collaborators_.temporaryRoot = [] { return AppPaths::tempRoot(); };
  if (!collaborators_.documentsRoot) collaborators_.documentsRoot = [] { return AppPaths::documentsDir(); };
}

BundleExportFlow& BundleExportFlow::shared() {
  static BundleExportFlow flow;
  return flow;
}

TimePoint BundleExportFlow::now() const {
  return (collaborators_.clock ? collaborators_.clock : Clock::current())->now();
}

QString BundleExportFlow::exportFolder() const {
  return collaborators_.temporaryRoot() + QLatin1Char('/') + QLatin1String(kFolderName);
}

QString BundleExportFlow::prepareTemporaryPath(const QString& fileName) const {
  const QString folder = exportFolder();
  if (QFileInfo(folder).isDir()) {
    purgeOldExportEntries(folder, now());
  } else {
    makeFolders(folder);
  }
  return folder + QLatin1Char('/') + fileName;
}

namespace {

// Offers the finished file through the save dialog and copies it to the
// chosen place; none when the user cancels. keep is set when the place chosen
// is the temporary file itself.
QCoro::Task<std::optional<QString>> handOver(QString temporaryPath, QString title, FileFilter type, bool* keep) {
  // Named by its type, so a file saved under a bare name still gets its ending.
  const QList<FileFilter> filters{type};
  const QString suggested = QFileInfo(temporaryPath).fileName();
  const std::optional<QString> chosen =
      co_await platform<FileDialogs>().saveFile(title, suggested, filters, FileDialogFolder::Documents);
  if (!chosen) co_return std::nullopt;
  if (sameFile(temporaryPath, *chosen)) {
    *keep = true;
  } else {
    try {
      copyFileReplacing(temporaryPath, *chosen);
    } catch (const std::system_error&) {
      throw;  // the system's error kept: a full disk is told as such
    } catch (const std::exception& e) {
      throw ExportCopyError(e.what());
    }
  }
  co_return QFileInfo(*chosen).fileName();
}

}  // namespace

QCoro::Task<> BundleExportFlow::exportJob(QPointer<QWidget> screen, long long jobId) {
  if (busy_) co_return;
  busy_ = true;
  QPointer<NoticeArea> notices = screen ? NoticeArea::of(screen) : nullptr;
  QString temporaryPath;
  bool keep = false;
  std::exception_ptr failure;
  try {
    const std::optional<DbRow> row = collaborators_.database().queryFirst(
        QStringLiteral("SELECT name, vessel, date FROM jobs WHERE id = ?"), DbParams{DbValue(jobId)});
    if (!row) throw std::logic_error("This job no longer exists.");
    temporaryPath = prepareTemporaryPath(bundleJobFileName(row->asText(QStringLiteral("name")),
                                                           row->asText(QStringLiteral("vessel")),
                                                           row->asText(QStringLiteral("date"))));
    if (screen) {
      auto progress = std::make_shared<BundleProgressValue>(BundleProgress{QStringLiteral("Exporting job…"), {}, {}});
      std::function<void()> closeProgress = showBundleProgressDialog(screen, progress);
      std::unique_ptr<JobBundleWriter> writer = collaborators_.writerFactory();
      ExportResult result;
      try {
        result = co_await writer->exportJob(jobId, temporaryPath);
      } catch (...) {
        closeProgress();
        throw;
      }
      closeProgress();
      const QString title = QStringLiteral("Tidewick job");
      const std::optional<QString> savedAs = co_await handOver(temporaryPath, title, jobFileFilter(), &keep);
      if (savedAs) {
        QStringList parts;
        if (!savedAs->isEmpty()) parts << QStringLiteral("Saved to ") + *savedAs;
        if (result.photosMissing > 0) parts << missingPhotosText(result.photosMissing);
        showNoticeOn(notices, parts.join(QStringLiteral(", ")));
      }
    }
  } catch (const BundleModuleUnavailableError& e) {
    showNoticeOn(notices, e.message());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && screen) {
    const QString text = exportFailureText(failure);
    const QString title = QStringLiteral("Export failed");
    co_await showBundleMessageDialog(screen, text, title);
  }
  if (!keep) deleteQuietly(temporaryPath);
  busy_ = false;
}

QCoro::Task<> BundleExportFlow::exportBackup(QPointer<QWidget> screen) {
  if (busy_) co_return;
  busy_ = true;
  QPointer<NoticeArea> notices = screen ? NoticeArea::of(screen) : nullptr;
  QString temporaryPath;
  bool keep = false;
  std::exception_ptr failure;
  try {
    const std::optional<DbRow> counted =
        collaborators_.database().queryFirst(QStringLiteral("SELECT COUNT(*) FROM jobs"));
    const long long jobCount =
        counted && !counted->columns().empty() && std::holds_alternative<long long>(counted->columns().front().second)
            ? std::get<long long>(counted->columns().front().second)
            : 0;
    const QString nothingPacked = QStringLiteral("Nothing was backed up: no job here is from a module on this app");
    std::unique_ptr<JobBundleWriter> writer = jobCount > 0 ? collaborators_.writerFactory() : nullptr;
    // The question counts what the backup will hold: jobs of modules this app
    // does not have are left out of it.
    const int packable = writer ? writer->packableJobCount() : 0;
    if (jobCount == 0) {
      showNoticeOn(notices, QStringLiteral("There are no jobs on this device to back up"));
    } else if (packable == 0) {
      showNoticeOn(notices, nothingPacked);
    } else {
      const QString documents = collaborators_.documentsRoot();
      auto measure = [documents] { return measurePhotoBytes(documents); };
      const long long photoBytes = co_await runOffThread(measure);
      bool confirmed = false;
      if (screen) confirmed = co_await showBackupConfirmDialog(screen, photoBytes, packable);
      if (confirmed && screen) {
        temporaryPath = prepareTemporaryPath(bundleBackupFileName(now()));
        if (screen) {
          auto progress = std::make_shared<BundleProgressValue>(
              BundleProgress{QStringLiteral("Backing up…"), 0, static_cast<int>(jobCount)});
          std::function<void()> closeProgress = showBundleProgressDialog(screen, progress);
          ExportProgress onProgress = [progress](int done, int total) {
            progress->set(BundleProgress{QStringLiteral("Backing up %1 of %2").arg(done).arg(total), done, total});
          };
          ExportResult result;
          try {
            result = co_await writer->exportAll(onProgress, temporaryPath);
          } catch (...) {
            closeProgress();
            throw;
          }
          closeProgress();
          if (result.jobsWritten > 0) {
            const QString title = QStringLiteral("Tidewick backup");
            const std::optional<QString> savedAs = co_await handOver(temporaryPath, title, backupFileFilter(), &keep);
            if (savedAs) showNoticeOn(notices, backupResultMessage(result));
          } else {
            showNoticeOn(notices, nothingPacked);
          }
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && screen) {
    const QString text = exportFailureText(failure);
    const QString title = QStringLiteral("Export failed");
    co_await showBundleMessageDialog(screen, text, title);
  }
  if (!keep) deleteQuietly(temporaryPath);
  busy_ = false;
}

QCoro::Task<> exportJobFlow(QWidget* screen, long long jobId) {
  const QPointer<QWidget> guarded(screen);
  co_await BundleExportFlow::shared().exportJob(guarded, jobId);
}

QCoro::Task<> exportBackupFlow(QWidget* screen) {
  const QPointer<QWidget> guarded(screen);
  co_await BundleExportFlow::shared().exportBackup(guarded);
}

}  // namespace tw
