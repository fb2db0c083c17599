#pragma once
// The saved reports of one job and one module, newest first. Tapping a row
// saves a copy of its report elsewhere; swiping it from the end edge toward
// the start edge deletes it, and the notice's "Undo" brings file and row
// back.
//
// The list loads when it is first shown and after every deletion; it does
// not watch the table. A screen that wants it reloaded after a new export
// builds a new one.

#include "core/export/models/report_generation.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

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

// "01 May 2024, 16:05 — 1.5 MB" in local time, then " — file unavailable"
// when the file was missing.
QString pastExportRowText(const PastExportRecord& record);

// One dense row: the text above, italic and muted for a missing file.
class PastExportRow : public QFrame {
  Q_OBJECT
 public:
  PastExportRow(PastExportRecord record, QWidget* parent = nullptr);

  const PastExportRecord& record() const { return record_; }
  // "past_export_" + the record's id.
  QString identity() const;
  QString text() const;

 Q_SIGNALS:
  void tapped();
  void swiped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PastExportRecord record_;
  QLabel* label_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool movedAway_ = false;
};

class PastExportsList : public QWidget {
  Q_OBJECT
 public:
  PastExportsList(PastExportsListConfig config, ReportGenerationsRepository& repository, QWidget* parent = nullptr);
  explicit PastExportsList(PastExportsListConfig config, QWidget* parent = nullptr);  // the shared repository

  const PastExportsListConfig& config() const { return config_; }

  // The loaded rows (none while loading) and the failure of the last load.
  const std::optional<QList<PastExportRecord>>& rows() const { return rows_; }
  const std::optional<QString>& error() const { return error_; }
  QList<PastExportRow*> rowWidgets() const;

  // Loads the rows again (shows the loading state first).
  void _refresh();
  // Saves a copy of the report through the save dialog, or tells that its
  // file is gone and reloads.
  QCoro::Task<> _onShare(ReportGeneration generation);
  // Removes the row at once, stages the file in the cache folder, deletes
  // file and row, and offers "Undo" until the notice closes.
  QCoro::Task<> _onSwipeDelete(ReportGeneration generation);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  PastExportsListConfig config_;
  ReportGenerationsRepository& repository_;
  std::optional<QList<PastExportRecord>> rows_;
  std::optional<QString> error_;
  bool loadedOnce_ = false;

  QLabel* errorLabel_;
  QProgressBar* loadingIndicator_;
  QLabel* emptyLabel_;
  QScrollArea* scrollArea_ = nullptr;  // unless embedded
  QWidget* rowsWidget_;
  QVBoxLayout* rowsLayout_;
};

}  // namespace tw
