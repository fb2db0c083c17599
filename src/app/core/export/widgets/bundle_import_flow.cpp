#include "core/export/widgets/bundle_import_flow.h"

#include "core/database/sqlite_database.h"
#include "core/database/write_failure.h"
#include "core/export/bundle/bundle_collaborators.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/widgets/bundle_dialogs.h"
#include "core/export/widgets/import_result_dialog.h"
#include "core/utils/outside_text.h"
#include "core/utils/program_files.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace tw {

QString readOnlyImportText() { return QStringLiteral("The database is read-only, so nothing can be imported."); }

BundleFailureTexts bundleImportFailureTexts(std::exception_ptr error, BundleImportStage stage) {
  const QString unreadable = QStringLiteral("This file cannot be read");
  try {
    if (error) std::rethrow_exception(error);
  } catch (const JobBundleError& e) {
    // The first rows name exact kinds: a subclass takes the general row.
    if (typeid(e) == typeid(BundleCorruptError)) {
      return {unreadable, QStringLiteral("This file is not a valid Tidewick job file or is damaged.")};
    }
    if (typeid(e) == typeid(BundleTooNewError)) {
      return {QStringLiteral("Update Tidewick first"),
              QStringLiteral("This file was made by a newer Tidewick. Update Tidewick first.")};
    }
    if (typeid(e) == typeid(BundleFormatError)) return {unreadable, e.message()};
    return {QStringLiteral("Import failed"), e.message()};
  } catch (const ProgramFileError& e) {
    return {QStringLiteral("Import failed"), QString::fromUtf8(e.what())};
  } catch (...) {
  }
  // Nothing can be imported into a read-only database: said before anything
  // else, also when the file could not be read yet.
  if (isReadOnlyFailure(error)) return {QStringLiteral("Import failed"), readOnlyImportText()};
  if (stage == BundleImportStage::importing) {
    const QString kept =
        QStringLiteral("Jobs already imported from this file have been kept; the rest were not changed.");
    if (isDiskFullFailure(error)) return {QStringLiteral("Import failed"), QStringLiteral("The disk is full. ") + kept};
    return {QStringLiteral("Import failed"), QStringLiteral("Something went wrong while importing. ") + kept};
  }
  return {QStringLiteral("Import failed"), QStringLiteral("The file could not be opened.")};
}

namespace {

QString jobsText(int count) { return count == 1 ? QStringLiteral("1 job") : QStringLiteral("%1 jobs").arg(count); }

// The most jobs a stopped restore names in one list (the rest are counted),
// and the most characters of a name it shows: the message stays a few lines.
constexpr qsizetype kRestoreNamedJobs = 5;
constexpr qsizetype kRestoreNameLength = 60;

// Why the job could not be brought in, after its name.
QString stoppedReason(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const BundleCorruptError&) {
    return QStringLiteral("could not be read: the file is damaged.");
  } catch (const BundleFormatError&) {
    return QStringLiteral("could not be read: its data has an unexpected layout.");
  } catch (...) {
  }
  if (isDiskFullFailure(error)) return QStringLiteral("could not be imported: the disk is full.");
  if (isReadOnlyFailure(error)) return QStringLiteral("could not be imported: the database is read-only.");
  return QStringLiteral("could not be imported: something went wrong while importing.");
}

}  // namespace

BundleFailureTexts bundleRestoreStoppedTexts(const BundleFileDescription& description, ExistingJobDecision decision,
                                             int done, std::exception_ptr error) {
  const int total = static_cast<int>(description.jobs.size());
  done = std::clamp(done, 0, total);
  // Nothing was restored: the read-only database is all there is to say.
  if (done == 0 && isReadOnlyFailure(error)) return bundleImportFailureTexts(error, BundleImportStage::importing);
  // A job as the file names it, kept to one clean line; by its place in the
  // file when it has no name.
  const auto shownName = [&description](int index) {
    QString name = cleanOutsideText(description.jobs[static_cast<size_t>(index)].name, text_limits::kJobName);
    if (name.size() > kRestoreNameLength)
      name = cutAtCharacterBoundary(name, kRestoreNameLength - 1) + QStringLiteral("…");
    return name.isEmpty() ? QStringLiteral("Job %1").arg(index + 1) : QLatin1Char('"') + name + QLatin1Char('"');
  };
  // At most kRestoreNamedJobs names, then how many more.
  const auto namesOf = [&shownName](const QList<int>& indexes) {
    QStringList names;
    for (qsizetype i = 0; i < indexes.size() && i < kRestoreNamedJobs; ++i) names << shownName(indexes[i]);
    QString text = names.join(QStringLiteral(", "));
    if (indexes.size() > kRestoreNamedJobs)
      text += QStringLiteral(" and %1 more").arg(indexes.size() - kRestoreNamedJobs);
    return text;
  };
  // The importer handled the jobs before the failing one in file order, each
  // as the description and the decision say.
  QList<int> restored;
  int skipped = 0;
  int leftOut = 0;
  for (int i = 0; i < done; ++i) {
    const BundleJobDescription& job = description.jobs[static_cast<size_t>(i)];
    if (!job.available) {
      ++leftOut;
    } else if (job.localId && decision == ExistingJobDecision::skip) {
      ++skipped;
    } else {
      restored << i;
    }
  }
  QString text = QStringLiteral("Restored %1 of %2").arg(restored.size()).arg(jobsText(total));
  text += restored.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + namesOf(restored) + QLatin1Char('.');
  if (skipped > 0) text += QStringLiteral(" Skipped %1 already on this device.").arg(skipped);
  if (leftOut > 0) text += QStringLiteral(" Left out %1 not available on this app.").arg(leftOut);
  if (done < total) {
    text += QLatin1Char(' ') + shownName(done) + QLatin1Char(' ') + stoppedReason(error);
    QList<int> after;
    for (int i = done + 1; i < total; ++i) after << i;
    if (after.size() == 1) {
      text += QStringLiteral(" The 1 job after it was not imported: ") + namesOf(after) + QLatin1Char('.');
    } else if (after.size() > 1) {
      text += QStringLiteral(" The %1 jobs after it were not imported: ").arg(after.size()) + namesOf(after) +
              QLatin1Char('.');
    }
  }
  // Once a job is handled the restore has done part of its work, which the
  // failure's own title ("This file cannot be read") would deny.
  const QString title = done > 0 ? QStringLiteral("Restore stopped part-way")
                                 : bundleImportFailureTexts(error, BundleImportStage::importing).title;
  return {title, text};
}

bool isBundleFileName(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  return extension == QLatin1String("twjob") || extension == QLatin1String("twbackup");
}

QCoro::Task<BundleFileDescription> describeBundleFile(QString path, SqliteDatabase* db, CodecLookup codecFor) {
  std::unique_ptr<JobBundleReader> reader = co_await JobBundleReader::open(path);
  BundleFileDescription description;
  description.kind = reader->manifest().kind();
  try {
    SqliteDatabase& connection = db ? *db : JobBundleCollaborators{}.resolved().handle();
    description.jobs = co_await reader->describe(connection, std::move(codecFor));
  } catch (...) {
    reader->close();
    throw;
  }
  reader->close();
  co_return description;
}

BundleImportFlow::BundleImportFlow(DescribeBundle describe, ImportBundle import, WritableCheck requireWritable)
    : describe_(std::move(describe)), import_(std::move(import)), requireWritable_(std::move(requireWritable)) {
  if (!requireWritable_) requireWritable_ = [] { JobBundleCollaborators{}.resolved().handle().requireWritable(); };
  if (!describe_) describe_ = [](QString path) { return describeBundleFile(std::move(path)); };
  if (!import_) {
    import_ = [](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) -> QCoro::Task<ImportResult> {
      JobBundleImporter importer;
      co_return co_await importer.importFile(std::move(path), std::move(onExisting), std::move(onProgress));
    };
  }
}

BundleImportFlow& BundleImportFlow::shared() {
  static BundleImportFlow flow;
  return flow;
}

namespace {

// Clears the busy flag on every way out of the flow.
struct BusyScope {
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  bool& flag_;
};

QCoro::Task<ExistingJobDecision> decided(ExistingJobDecision decision) { co_return decision; }

// The message dialog of fixed texts, made in this frame so that no text is a
// temporary of the awaiting expression.
QCoro::Task<> showMessage(QPointer<QWidget> screen, const char* message, const char* title) {
  const QString messageText = QString::fromUtf8(message);
  const QString titleText = QString::fromUtf8(title);
  co_await showBundleMessageDialog(screen, messageText, titleText);
}

}  // namespace

QCoro::Task<std::optional<ExistingJobDecision>> BundleImportFlow::decideJob(QPointer<QWidget> screen,
                                                                            const BundleFileDescription& description) {
  if (description.jobs.empty()) {
    co_await showMessage(screen, "This file does not contain a job.", "Nothing to import");
    co_return std::nullopt;
  }
  const BundleJobDescription& job = description.jobs.front();
  if (!job.available) {
    co_await showMessage(screen, "This job is from a module that is not available on this app.",
                         "Not available on this app");
    co_return std::nullopt;
  }
  // A new job is created by the importer; the decision never applies to it.
  if (!job.localId) co_return ExistingJobDecision::skip;
  const QString localName = job.localName.value_or(QString());
  // The file's texts, kept to one clean line for the dialog.
  const QString fileName = cleanOutsideText(job.name, text_limits::kJobName);
  const QString fileDate = cleanOutsideText(job.date, text_limits::kDeliveryDate);
  const std::optional<ExistingJobChoice> choice = co_await showExistingJobDialog(screen, fileName, fileDate, localName);
  if (!choice) co_return std::nullopt;
  co_return *choice == ExistingJobChoice::replace ? ExistingJobDecision::replace : ExistingJobDecision::skip;
}

QCoro::Task<std::optional<ExistingJobDecision>> BundleImportFlow::decideBackup(
    QPointer<QWidget> screen, const BundleFileDescription& description) {
  int unavailable = 0;
  int fresh = 0;
  int existing = 0;
  for (const BundleJobDescription& job : description.jobs) {
    if (!job.available) {
      ++unavailable;
    } else if (job.localId) {
      ++existing;
    } else {
      ++fresh;
    }
  }
  const std::optional<BackupImportChoice> choice =
      co_await showBackupSummaryDialog(screen, existing, fresh, unavailable);
  if (!choice) co_return std::nullopt;
  co_return *choice == BackupImportChoice::replaceAllExisting ? ExistingJobDecision::replace
                                                              : ExistingJobDecision::skip;
}

QCoro::Task<> BundleImportFlow::run(QPointer<QWidget> screen) {
  if (busy_) co_return;
  BusyScope busy(busy_);

  // A read-only database is said first, before a file is even asked for.
  std::exception_ptr readOnly;
  try {
    requireWritable_();
  } catch (...) {
    if (isReadOnlyFailure(std::current_exception())) readOnly = std::current_exception();
  }
  if (readOnly) {
    if (screen) {
      const BundleFailureTexts texts = bundleImportFailureTexts(readOnly, BundleImportStage::importing);
      co_await showBundleMessageDialog(screen, texts.text, texts.title);
    }
    co_return;
  }

  const QList<FileFilter> filters{
      FileFilter{QStringLiteral("Tidewick files"), {QStringLiteral("twjob"), QStringLiteral("twbackup")}}};
  const QString dialogTitle = QStringLiteral("Import job or backup");
  const std::optional<QString> chosen =
      co_await platform<FileDialogs>().openFile(dialogTitle, filters, FileDialogFolder::Downloads);
  if (!chosen || !screen) co_return;
  const QString path = *chosen;
  if (!isBundleFileName(path)) {
    co_await showMessage(screen, "Choose a file ending in .twjob or .twbackup.", "That is not a Tidewick file");
    co_return;
  }

  BundleFileDescription description;
  std::exception_ptr failure;
  try {
    description = co_await describe_(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (screen) {
      const BundleFailureTexts texts = bundleImportFailureTexts(failure, BundleImportStage::reading);
      co_await showBundleMessageDialog(screen, texts.text, texts.title);
    }
    co_return;
  }
  if (!screen) co_return;

  std::optional<ExistingJobDecision> decision;
  if (description.kind == BundleKind::job) {
    decision = co_await decideJob(screen, description);
  } else {
    decision = co_await decideBackup(screen, description);
  }
  if (!decision || !screen) co_return;

  const int jobCount = static_cast<int>(description.jobs.size());
  auto progress = std::make_shared<BundleProgressValue>(BundleProgress{QStringLiteral("Importing…"), 0, jobCount});
  std::function<void()> closeProgress = showBundleProgressDialog(screen, progress);
  const ExistingJobDecision answer = *decision;
  ExistingJobCallback onExisting = [answer](ExistingJobSummary) { return decided(answer); };
  // Jobs the importer has finished, in file order: a failure stops it at the
  // next one.
  auto finished = std::make_shared<int>(0);
  ImportProgress onProgress = [progress, finished](int done, int total) {
    *finished = done;
    progress->set(BundleProgress{QStringLiteral("Importing %1 of %2").arg(done).arg(total), done, total});
  };
  ImportResult result;
  try {
    result = co_await import_(path, onExisting, onProgress);
  } catch (...) {
    failure = std::current_exception();
  }
  closeProgress();
  if (!screen) co_return;
  if (failure) {
    // A backup imports job by job: say which jobs are now here and which not.
    const BundleFailureTexts texts = description.kind == BundleKind::backup
                                         ? bundleRestoreStoppedTexts(description, answer, *finished, failure)
                                         : bundleImportFailureTexts(failure, BundleImportStage::importing);
    co_await showBundleMessageDialog(screen, texts.text, texts.title);
    co_return;
  }
  // The names as the file gives them, kept to one clean line for the dialog.
  for (ImportedJob& job : result.jobs) job.name = cleanOutsideText(job.name, text_limits::kJobName);
  co_await showImportResultDialog(screen, result);
}

QCoro::Task<> importFromFileFlow(QWidget* screen) {
  const QPointer<QWidget> guarded(screen);
  co_await BundleImportFlow::shared().run(guarded);
}

}  // namespace tw
