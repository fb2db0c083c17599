#pragma once
// One way out of a form with unsaved edits: the title bar's back button,
// Escape (that no field used), Alt+Left and the mouse's Back button all ask
// the same question first, and leave at once when there is nothing to lose.
// Pages without a guard are left the same way by the shell itself. Built on
// BackGuard (shell/back_guard.h), whose handler here is the question.
//
//   guard_ = new LeaveGuard(this, frame, [this] { return controller_->hasUnsavedEdits(); },
//                           discardChangesQuestion());

#include "shell/confirm_dialog.h"

#include <qcoro/qcorotask.h>
#include <QObject>

#include <functional>

class QKeyEvent;

namespace tw {

class BackGuard;
class ScreenFrame;

// Escape, or Alt+Left: the keys that leave a page.
bool isBackKey(const QKeyEvent& event);

// The forms' question: "Discard changes?", "Your edits have not been saved.",
// a tonal "Discard" and "Keep editing".
ConfirmRequest discardChangesQuestion();

class LeaveGuard : public QObject {
  Q_OBJECT
 public:
  // Guards screen and takes over frame's back button. hasUnsavedEdits is
  // asked at every attempt to leave.
  LeaveGuard(QWidget* screen, ScreenFrame* frame, std::function<bool()> hasUnsavedEdits, ConfirmRequest question);

  // The guard of a page: one made for the page's widget or for a widget on
  // it; null for a page without one.
  static LeaveGuard* of(const QWidget* page);

  bool hasUnsavedEdits() const { return hasUnsavedEdits_ && hasUnsavedEdits_(); }

  // Closes the screen's route at once without unsaved edits, else only after
  // the confirming answer.
  // An attempt while the question is open does nothing.
  QCoro::Task<> requestLeave();

  // For the window closing over the form: asks the same question when there
  // are unsaved edits; true when they may go (after the form's own undoing,
  // setOnDiscard), false to keep editing. Leaves the route open.
  QCoro::Task<bool> mayCloseWindow();

  // Runs instead of closing the route after the confirming answer, for a
  // form that must undo something before it goes (it closes the route itself).
  void setOnDiscard(std::function<QCoro::Task<>()> onDiscard) { onDiscard_ = std::move(onDiscard); }
  // The question's text as it stands when it is asked (the form says what
  // else would be lost); the text given at construction when unset.
  void setTextAtAsking(std::function<QString()> text) { textAtAsking_ = std::move(text); }

 private:
  QCoro::Task<bool> mayLeave();
  ConfirmRequest question() const;

  QWidget* screen_;
  std::function<bool()> hasUnsavedEdits_;
  ConfirmRequest question_;
  std::function<QCoro::Task<>()> onDiscard_;
  std::function<QString()> textAtAsking_;
  BackGuard* back_;
};

}  // namespace tw
