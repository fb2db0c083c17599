#pragma once
// The yes/no question before a destructive step ("Delete log?"): a title, a
// text, a plain "Cancel" text button and the confirming button, by default
// in the theme's error colours. Cancelling or dismissing the dialog answers
// no. The dialog opens with the focus on "Cancel", its default button: Enter
// answers no, Tab then Enter (or a click) yes.
//
//   if (!co_await confirm(this, {"Delete log?", name + " will be permanently removed.", "Delete"})) co_return;
//
// Tests answer it by clicking its buttons (confirmButton, cancelButton) or
// ahead of time with Navigator::queueDialogAnswer(true / false).

#include "shell/kit_dialog.h"

#include <qcoro/qcorotask.h>
#include <QString>

class QLabel;
class QPushButton;

namespace tw {

enum class ConfirmStyle {
  Destructive,       // filled, error colours (the default)
  DestructiveTonal,  // error container colours
  Filled,            // the primary colour: an emphasised, non-destructive yes
  Tonal,             // the primary container colours: a quiet yes ("Discard" of unsaved edits)
};

struct ConfirmRequest {
  QString title;
  QString message;
  QString confirmLabel;
  QString cancelLabel = QStringLiteral("Cancel");
  ConfirmStyle style = ConfirmStyle::Destructive;
};

class ConfirmDialog : public KitDialog {
  Q_OBJECT
 public:
  explicit ConfirmDialog(const ConfirmRequest& request, QWidget* parent = nullptr);
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* confirm_;
  QPushButton* cancel_;
};

// Asks over context's window; true only when the confirming button was
// pressed.
QCoro::Task<bool> confirm(const QWidget* context, ConfirmRequest request);

}  // namespace tw
