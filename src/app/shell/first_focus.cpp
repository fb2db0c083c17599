#include "shell/first_focus.h"

#include "shell/route.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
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

// A control a surveyor enters a value into: an editable text field, a number
// field, a drop-down.
bool isValueField(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
  return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// The page's first field in Tab order: shown (as far as the page goes),
// enabled, a Tab stop, and a value field or a control a label of the page
// names.
QWidget* firstFieldOf(QWidget* page) {
  QSet<const QWidget*> named;
  for (const QLabel* label : page->findChildren<QLabel*>()) {
    if (const QWidget* buddy = label->buddy()) named.insert(buddy);
  }
  QWidget* at = page;
  while ((at = at->nextInFocusChain()) != page && at) {
    if (!page->isAncestorOf(at) || !at->isVisibleTo(page) || !at->isEnabled()) continue;
    if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
    if (isValueField(at) || named.contains(at)) return at;
  }
  return nullptr;
}

// Waits for a page's first field and gives it the keyboard, once.
class PageFirstField final : public QObject {
 public:
  explicit PageFirstField(QWidget* page) : QObject(page), page_(page) {
    QApplication::instance()->installEventFilter(this);
  }

  // Gives the first field the keyboard if it is time; true once the wait is
  // over (the field has it, or it is not the rule's to give any more).
  bool attempt() {
    if (!page_ || !page_->isVisible()) return false;
    // Covered by a dialog, or another page over it: what the surveyor does
    // there stands.
    if (const Route* route = Route::of(page_); !route || !route->isCurrent()) return finish();
    QWidget* window = page_->window();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window) focus = window->focusWidget();
    // The page chose a control of its own (or the surveyor did).
    if (focus && focus != page_ && page_->isAncestorOf(focus) && !inTitleBar(focus)) return finish();
    if (focus && focus != page_ && !page_->isAncestorOf(focus) && focus->window() == window) return finish();
    QWidget* field = firstFieldOf(page_);
    if (!field) return false;
    field->setFocus(Qt::OtherFocusReason);
    return finish();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || !watched->isWidgetType() || !page_) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        // The page, or a part of it that was loading.
        if (widget == page_ || page_->isAncestorOf(widget)) attempt();
        break;
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
        // The surveyor acts before the fields are there: that stands.
        if (event->spontaneous() && widget->window() == page_->window()) finish();
        break;
      default: break;
    }
    return false;
  }

 private:
  static bool inTitleBar(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
      if (w->objectName() == QLatin1String("titleBarWidget")) return true;
    }
    return false;
  }

  bool finish() {
    if (!done_) {
      done_ = true;
      QApplication::instance()->removeEventFilter(this);
      deleteLater();
    }
    return true;
  }

  QPointer<QWidget> page_;
  bool done_ = false;
};

}  // namespace

void focusFirstFieldOfPage(QWidget* page) {
  if (!page) return;
  auto* waiting = new PageFirstField(page);
  waiting->attempt();
}

void focusWhenFirstShown(QWidget* screen, QWidget* target) {
  if (!screen || !target) return;
  new FirstFocus(screen, [target = QPointer<QWidget>(target)]() -> QWidget* { return target; });
}

void focusFirstEmptyFieldWhenShown(QWidget* screen, QWidget* form) {
  if (!screen || !form) return;
  new FirstFocus(screen, [form = QPointer<QWidget>(form)]() { return form ? firstEmptyField(form) : nullptr; });
}

}  // namespace tw
