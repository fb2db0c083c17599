#pragma once
// The saved reports list's state without widgets: the rows of one job and one
// module (newest first, each with whether its file was on disk), the failure
// of the last load, and the file work behind tap and swipe-to-delete. The
// list widget (past_exports_list.h) draws it and asks the questions.

#include "core/export/models/report_generation.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tw {

class ReportGenerationsRepository;

struct PastExportsListConfig {
  long long jobId = 0;
  QString moduleType;
  QString emptyText;  // shown when there is nothing to list
  // True inside a page that scrolls: the list never scrolls by itself.
  bool embedded = false;
};

// The text a module's screen gives the list for an empty job: the sheets of
// the job cards (not embedded) and the completed-job pages and the stowage
// export screen (embedded).
QString pastExportsEmptyText(const QString& moduleType, bool embedded);

// One loaded report: whether its file was on disk when the list loaded.
struct PastExportRecord {
  bool fileExists = false;
  ReportGeneration generation;
};

// A deleted report's file, kept in the cache folder while "Undo" is offered.
struct StagedReportDeletion {
  ReportGeneration generation;
  QString path;     // where the report's file was
  QString staging;  // the folder of the kept copy
  QString staged;   // the kept copy
};

class PastExportsController : public QObject {
  Q_OBJECT
 public:
  PastExportsController(PastExportsListConfig config, ReportGenerationsRepository& repository,
                        QObject* parent = nullptr);

  const PastExportsListConfig& config() const { return config_; }
  ReportGenerationsRepository& repository() const { return repository_; }
  // The loaded rows (none while loading) and the failure of the last load.
  const std::optional<QList<PastExportRecord>>& rows() const { return rows_; }
  const std::optional<QString>& error() const { return error_; }
  // Why a whole report found without its record could not be recorded by the
  // last reload ("A report saved earlier could not be listed: …"); none when
  // there was nothing to record or it was.
  const std::optional<QString>& unlistedReportFailure() const { return unlisted_; }

  // Shows the loading state, then reads the rows again, first recording the
  // whole reports an earlier run of the program left in the job's folder
  // without a row (ReportGenerationsRepository::adoptUnrecorded) under this
  // list's module.
  void reload();
  // Where the report's file is (or was).
  QString pathFor(const ReportGeneration& generation) const;

  // Takes the row off the list at once, keeps a copy of the file for Undo,
  // then deletes file and row.
  QCoro::Task<StagedReportDeletion> deleteKeepingCopy(ReportGeneration generation);
  // Puts the kept file back and records the report again (under a new id);
  // works after the list has gone too.
  static void undoDeletion(ReportGenerationsRepository& repository, const StagedReportDeletion& deletion);
  // Removes the kept copy (once "Undo" is no longer offered).
  static void discardCopy(const StagedReportDeletion& deletion);

 Q_SIGNALS:
  void changed();

 private:
  PastExportsListConfig config_;
  ReportGenerationsRepository& repository_;
  std::optional<QList<PastExportRecord>> rows_;
  std::optional<QString> error_;
  std::optional<QString> unlisted_;
};

}  // namespace tw
