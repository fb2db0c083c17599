#pragma once
// Records every status text the progress dialogs show while it lives: the
// first when a dialog appears, then each change, however quickly the work
// runs (polling the dialog can miss a step, or the whole dialog).

#include "shared/widgets/status_progress_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace tw::test {

class StatusProgressRecorder final : public QObject {
 public:
  StatusProgressRecorder() { qApp->installEventFilter(this); }
  ~StatusProgressRecorder() override { qApp->removeEventFilter(this); }

  QStringList statuses;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<StatusProgressDialog*>(watched); dialog && !dialogs_.contains(dialog)) {
        dialogs_ << dialog;
        statuses << dialog->status();
        connect(dialog, &StatusProgressDialog::statusChanged, this, [this](const QString& s) { statuses << s; });
      }
    }
    return false;
  }

 private:
  QList<QObject*> dialogs_;
};

}  // namespace tw::test
