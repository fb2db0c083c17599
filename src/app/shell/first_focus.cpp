#include "shell/first_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tw {
namespace {

// Runs once, when the screen is first shown: gives the focus to what
// target() names then, if it is shown and enabled.
class FirstFocus final : public QObject {
 public:
  FirstFocus(QWidget* screen, std::function<QWidget*()> target) : QObject(screen), target_(std::move(target)) {
    screen->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      QWidget* target = target_();
      if (target && target->isVisible() && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
      deleteLater();
    }
    return false;
  }

 private:
  std::function<QWidget*()> target_;
};

// The first empty, shown, enabled and editable text field under form, in
// Tab order; the first such field when none is empty.
QWidget* firstEmptyField(QWidget* form) {
  QWidget* first = nullptr;
  QWidget* at = form;
  // The focus chain runs through the whole window and back; form's fields
  // are those under it.
  while ((at = at->nextInFocusChain()) != form && at) {
    if (!form->isAncestorOf(at)) continue;
    const auto* edit = qobject_cast<const QLineEdit*>(at);
    if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) continue;
    if (edit->text().isEmpty()) return at;
    if (!first) first = at;
  }
  return first;
}

}  // namespace

void focusWhenFirstShown(QWidget* screen, QWidget* target) {
  if (!screen || !target) return;
  new FirstFocus(screen, [target = QPointer<QWidget>(target)]() -> QWidget* { return target; });
}

void focusFirstEmptyFieldWhenShown(QWidget* screen, QWidget* form) {
  if (!screen || !form) return;
  new FirstFocus(screen, [form = QPointer<QWidget>(form)]() { return form ? firstEmptyField(form) : nullptr; });
}

}  // namespace tw
