#pragma once
// The saved reports of one job and one module, newest first. Tapping a row
// saves a copy of its report elsewhere; swiping it from the end edge toward
// the start edge deletes it, and the notice's "Undo" brings file and row
// back.
//
// The list loads when it is first shown and after every deletion; it does
// not watch the table. A screen that wants it reloaded after a new export
// builds a new one.

#include "core/export/widgets/past_exports_controller.h"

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

class ElidedTextLabel;
class ReportGenerationsRepository;

// "01 May 2024, 16:05 — 1.5 MB" in local time, then " — file unavailable"
// when the file was missing.
QString pastExportRowText(const PastExportRecord& record);

// The report's name: the file name the report was saved under
// ("Draft_Survey_Certificate.docx").
QString pastExportRowName(const PastExportRecord& record);

// One dense row as tall as its text: the report's name over the text above,
// both italic and muted for a missing file.
class PastExportRow : public QFrame {
  Q_OBJECT
 public:
  PastExportRow(PastExportRecord record, QWidget* parent = nullptr);

  const PastExportRecord& record() const { return record_; }
  // "past_export_" + the record's id.
  QString identity() const;
  QString text() const;
  QString name() const;

 Q_SIGNALS:
  void tapped();
  void swiped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Enter or Space taps the focused row, as a click does.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PastExportRecord record_;
  ElidedTextLabel* name_;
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

  PastExportsController* controller() const { return controller_; }
  const PastExportsListConfig& config() const { return controller_->config(); }

  // The loaded rows (none while loading) and the failure of the last load.
  const std::optional<QList<PastExportRecord>>& rows() const { return controller_->rows(); }
  const std::optional<QString>& error() const { return controller_->error(); }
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

  PastExportsController* controller_;
  bool loadedOnce_ = false;

  QLabel* errorLabel_;
  QProgressBar* loadingIndicator_;
  QWidget* emptyBox_;
  QLabel* emptyLabel_;
  QScrollArea* scrollArea_ = nullptr;  // unless embedded
  QWidget* rowsWidget_;
  QVBoxLayout* rowsLayout_;
};

}  // namespace tw
