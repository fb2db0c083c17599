#pragma once
// The modal progress of a batch: its title, "<unit> <completed> of <total>",
// a bar, and "Cancel" (which becomes a disabled "Cancelling…" once the batch
// has taken the request). It follows the batch's notifier and never closes
// itself: the batch's owner closes its route when the batch has ended. Esc
// does not close it.
//
//   auto* progress = new BatchProgressNotifier(BatchProgress::start(n), this);
//   QPointer<BatchProgressDialog> dialog;
//   showDialog(this, [&](const RouteContext&) {
//     return dialog = new BatchProgressDialog("Importing labels", "Photo", progress, [=] { requestCancel(); });
//   });
//   ... run the batch, publishing through progress ...
//   if (dialog) dialog->dismiss();

#include "shell/kit_dialog.h"

#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tw {

class BatchProgress;
class BatchProgressNotifier;

class BatchProgressDialog : public KitDialog {
  Q_OBJECT
 public:
  BatchProgressDialog(const QString& title, const QString& unitLabel, BatchProgressNotifier* progress,
                      std::function<void()> onCancel, QWidget* parent = nullptr);

  QLabel* progressLabel() const { return line_; }
  QProgressBar* progressBar() const { return bar_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void render(const BatchProgress& progress);

  QString unitLabel_;
  QPointer<BatchProgressNotifier> progress_;
  std::function<void()> onCancel_;
  QLabel* line_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace tw
