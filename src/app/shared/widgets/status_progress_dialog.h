#pragma once
// The progress of one long step that has no measurable fraction (a report
// being built and saved): a spinning ring beside one status text that
// follows every change. Neither Esc nor a click outside closes it; the work
// that opened it closes exactly this dialog when it ends, whichever way.
//
//   std::shared_ptr<StatusProgress> progress = showStatusProgress(this, "Preparing…");
//   ReportResult result = co_await engine.generate(request, progress->statusCallback());
//   progress->close();

#include "shell/kit_dialog.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;

namespace tw {

class ProgressCircle;

class StatusProgressDialog : public KitDialog {
  Q_OBJECT
 public:
  explicit StatusProgressDialog(const QString& status, QWidget* parent = nullptr);

  void setStatus(const QString& status);
  QString status() const;
  QLabel* statusLabel() const { return label_; }

 signals:
  void statusChanged(const QString& status);

 private:
  ProgressCircle* ring_;
  QLabel* label_;
};

// The handle of one open progress dialog. It outlives the dialog safely:
// setting a status or closing after the dialog has gone does nothing.
class StatusProgress : public std::enable_shared_from_this<StatusProgress> {
 public:
  explicit StatusProgress(QString status) : status_(std::move(status)) {}

  void setStatus(const QString& status);
  const QString& status() const { return status_; }
  // A callback that replaces the status text, for services that report
  // their steps.
  std::function<void(const QString&)> statusCallback();
  // Closes this dialog (never whatever else is on top); idempotent.
  void close();
  bool isClosed() const { return closed_; }
  StatusProgressDialog* dialog() const { return dialog_; }

 private:
  friend std::shared_ptr<StatusProgress> showStatusProgress(const QWidget*, QString);
  QString status_;
  QPointer<StatusProgressDialog> dialog_;
  bool closed_ = false;
};

// Opens the dialog over context's window without waiting for it.
std::shared_ptr<StatusProgress> showStatusProgress(const QWidget* context, QString initialStatus);

}  // namespace tw
