/*
 * Holds a form open until its unsaved edits are settled. Attempts to go back reach mayLeave
 * through BackGuard, while a closing window asks mayCloseWindow. Both put the question only when
 * hasUnsavedEdits_ reports edits, and run onDiscard_, if set, after a confirming answer. They
 * differ in what they return after that undoing: false from the first, true from the second.
 */
#include "shell/leave_guard.h"

#include "shell/back_guard.h"
#include "shell/route.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace tw {

bool isBackKey(const QKeyEvent& event) {
  // Keypad arrows carry KeypadModifier, so it is masked out; Shift+Escape still does not count.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_Escape) return modifiers == Qt::NoModifier;
  return event.key() == Qt::Key_Left && modifiers == Qt::AltModifier;
}

ConfirmRequest discardChangesQuestion() {
  return {QStringLiteral("Discard changes?"), QStringLiteral("Your edits have not been saved."),
          QStringLiteral("Discard"), QStringLiteral("Keep editing"), ConfirmStyle::Tonal};
}

LeaveGuard::LeaveGuard(QWidget* screen, ScreenFrame* frame, std::function<bool()> hasUnsavedEdits,
                       ConfirmRequest question)
    : QObject(screen),
      screen_(screen),
      hasUnsavedEdits_(std::move(hasUnsavedEdits)),
      question_(std::move(question)),
      back_(new BackGuard(screen, frame, [this]() { return mayLeave(); })) {}

LeaveGuard* LeaveGuard::of(const QWidget* page) {
  if (!page) return nullptr;
  // The constructor parents a guard to its screen, so the page's own guard wins over one nested
  // deeper.
  if (auto* own = page->findChild<LeaveGuard*>(QString(), Qt::FindDirectChildrenOnly)) return own;
  return page->findChild<LeaveGuard*>();
}

ConfirmRequest LeaveGuard::question() const {
  ConfirmRequest asked = question_;
  if (textAtAsking_) asked.message = textAtAsking_();
  return asked;
}

QCoro::Task<> LeaveGuard::requestLeave() {
  QCoro::Task<> leaving = back_->requestBack();
  co_await std::move(leaving);
}

QCoro::Task<bool> LeaveGuard::mayCloseWindow() {
  if (!hasUnsavedEdits()) co_return true;
  QPointer<LeaveGuard> self(this);
  QCoro::Task<bool> asked = confirm(screen_, question());
  const bool discard = co_await std::move(asked);
  // The guard may be destroyed while the question is open, so self is tested before onDiscard_ is
  // read.
  if (!discard || !self || !onDiscard_) co_return discard;
  QCoro::Task<> undone = onDiscard_();
  co_await std::move(undone);
  co_return true;
}

QCoro::Task<bool> LeaveGuard::mayLeave() {
  if (!hasUnsavedEdits_ || !hasUnsavedEdits_()) co_return true;
  QCoro::Task<bool> asked = confirm(screen_, question());
  const bool discard = co_await std::move(asked);
  if (!discard || !onDiscard_) co_return discard;
  QCoro::Task<> undone = onDiscard_();
  co_await std::move(undone);
  // False although the user agreed: onDiscard_ closes the route itself.
  co_return false;
}

}  // namespace tw
