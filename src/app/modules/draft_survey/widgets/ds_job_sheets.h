#pragma once
// The two sheets the draft survey job lists open for one job: the job actions
// sheet (export, copy, delete; it only answers, the caller acts) and the sync
// sheet, which shows where the job stands with the cloud and can start a full
// sync cycle.

#include "core/sync/sync_state.h"
#include "modules/draft_survey/models/ds_job.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tw {

class SyncGlyphIcon;

enum class DsJobAction { export_, copy, delete_ };

// Opens the job actions sheet: the job's name, then "Export job" (only with
// includeExport), "Copy job" and "Delete job" (only with includeDelete). None
// when the sheet was dismissed.
QCoro::Task<std::optional<DsJobAction>> showDsJobActionsSheet(const QWidget* context, const DsJob& job,
                                                              bool includeDelete = true, bool includeExport = false);

// What the sync sheet shows for a job, worked out from the job, its status
// and record in the sync state, the phase and the sheet's own busy flag.
struct DsSyncSheetTexts {
  QString title;
  std::optional<JobSyncStatus> status;
  QString stateLine;
  std::optional<QString> reason;
  bool busy = false;

  static DsSyncSheetTexts of(const DsJob& job, const SyncState& state, bool sheetBusy,
                             TimePoint now = Clock::current()->now());
};

// One job's sync sheet content; redrawn on every change of the sync state.
class DsSyncSheet : public QWidget {
  Q_OBJECT
 public:
  using SyncRunner = std::function<QCoro::Task<>()>;

  // The program's sync state and engine.
  explicit DsSyncSheet(DsJob job, QWidget* parent = nullptr);
  // For tests and tools: the state read and the full cycle run by "Sync now".
  DsSyncSheet(DsJob job, SyncState& state, SyncRunner runner, QWidget* parent = nullptr);

  const DsSyncSheetTexts& texts() const { return texts_; }
  bool isBusy() const { return busy_; }

  // The button's action: one full cycle at a time from this sheet; a failure
  // clears the busy flag and is passed on.
  QCoro::Task<> syncNow();

 private:
  void render();

  DsJob job_;
  QPointer<SyncState> state_;
  SyncRunner syncNow_;
  bool busy_ = false;
  DsSyncSheetTexts texts_;
  SyncGlyphIcon* icon_;
  QLabel* titleLabel_;
  QLabel* stateLabel_;
  QLabel* reasonLabel_;
  QPushButton* syncButton_;
};

// Opens the sync sheet for the job over context's window; completes when it
// closes.
QCoro::Task<> showDsSyncSheet(const QWidget* context, const DsJob& job);
// The same with the sync state and the full cycle given.
QCoro::Task<> showDsSyncSheet(const QWidget* context, const DsJob& job, SyncState& state,
                              DsSyncSheet::SyncRunner syncNow);

}  // namespace tw
