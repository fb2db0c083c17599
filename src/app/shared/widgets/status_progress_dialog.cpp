#include "shared/widgets/status_progress_dialog.h"

#include "core/async/tasks.h"
#include "shared/widgets/progress_circle.h"
#include "shell/theme.h"
#include "shell/type_ahead.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tw {

StatusProgressDialog::StatusProgressDialog(const QString& status, QWidget* parent) : KitDialog(parent) {
  setObjectName(QStringLiteral("statusProgressDialog"));
  setDismissible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(20);
  ring_ = new ProgressCircle(32, this);
  ring_->setObjectName(QStringLiteral("progressCircle"));
  layout->addWidget(ring_, 0, Qt::AlignVCenter);
  label_ = new QLabel(status, this);
  label_->setObjectName(QStringLiteral("statusLabel"));
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  setTextStyle(label_, TextStyle::Body);
  setTextColor(label_, colors().onSurface);
  layout->addWidget(label_, 1, Qt::AlignVCenter);
  setMinimumWidth(300);
  setMaximumWidth(480);
  // What is typed while the export runs (a report's file name, typed right
  // after the click) goes into the save dialog it leads to.
  passTypeAheadOn(this);
}

void StatusProgressDialog::setStatus(const QString& status) {
  if (status == label_->text()) return;
  label_->setText(status);
  emit statusChanged(status);
}

QString StatusProgressDialog::status() const { return label_->text(); }

void StatusProgress::setStatus(const QString& status) {
  status_ = status;
  if (dialog_) dialog_->setStatus(status);
}

std::function<void(const QString&)> StatusProgress::statusCallback() {
  // A weak reference: a status reported after the export let go of its
  // handle changes nothing.
  std::weak_ptr<StatusProgress> weak = weak_from_this();
  return [weak](const QString& status) {
    if (std::shared_ptr<StatusProgress> progress = weak.lock()) progress->setStatus(status);
  };
}

void StatusProgress::close() {
  if (closed_) return;
  closed_ = true;
  if (dialog_) dialog_->dismiss();
}

std::shared_ptr<StatusProgress> showStatusProgress(const QWidget* context, QString initialStatus) {
  auto progress = std::make_shared<StatusProgress>(std::move(initialStatus));
  StatusProgress* handle = progress.get();
  DialogBuilder builder = [handle](const RouteContext&) {
    auto* dialog = new StatusProgressDialog(handle->status());
    handle->dialog_ = dialog;
    return dialog;
  };
  runAndForget(showDialog(context, std::move(builder)));
  return progress;
}

}  // namespace tw
