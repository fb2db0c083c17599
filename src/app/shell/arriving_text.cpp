#include "shell/arriving_text.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace tw {
namespace {

// What one field has been given: typed since it took the keyboard, and
// whether the change being told now is the surveyor's own.
class ArrivingTextWatch final : public QObject {
 public:
  explicit ArrivingTextWatch(QLineEdit* edit) : QObject(edit), edit_(edit) {
    setObjectName(QStringLiteral("arrivingTextWatch"));
    // QLineEdit tells a typed change (textEdited) before the change itself
    // (textChanged); a text the program puts in comes with textChanged alone.
    connect(edit, &QLineEdit::textEdited, this, [this]() {
      typed_ = true;
      typing_ = true;
    });
    connect(edit, &QLineEdit::textChanged, this, &ArrivingTextWatch::changed);
  }

  // The field took the keyboard anew (not its window coming back): nothing
  // has been typed into it yet.
  void tookKeyboard() { typed_ = false; }

 private:
  void changed(const QString& text) {
    // An older text told after a newer one replaced it from within a
    // handler: the newer one has been seen already.
    if (text != edit_->text()) return;
    if (typing_) {
      typing_ = false;
      return;
    }
    const bool untouched = !typed_;
    typed_ = false;
    if (!untouched || edit_->isReadOnly() || !edit_->isEnabled()) return;
    QWidget* window = edit_->window();
    if (!window || window->focusWidget() != edit_) return;
    edit_->selectAll();
  }

  QLineEdit* edit_;
  bool typed_ = false;
  bool typing_ = false;
};

bool watched(const QLineEdit* edit) {
  const QWidget* parent = edit->parentWidget();
  return !qobject_cast<const QAbstractSpinBox*>(parent) && !qobject_cast<const QComboBox*>(parent);
}

ArrivingTextWatch* watchOf(QLineEdit* edit) {
  return edit->findChild<ArrivingTextWatch*>(QStringLiteral("arrivingTextWatch"), Qt::FindDirectChildrenOnly);
}

class ArrivingTextRule final : public QObject {
 public:
  explicit ArrivingTextRule(QApplication* app) : QObject(app) { app->installEventFilter(this); }

  static QPointer<ArrivingTextRule>& installed() {
    static QPointer<ArrivingTextRule> rule;
    return rule;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::FocusIn) return false;
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || !watched(edit)) return false;
    ArrivingTextWatch* watch = watchOf(edit);
    if (!watch) watch = new ArrivingTextWatch(edit);
    if (type == QEvent::FocusIn) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) watch->tookKeyboard();
    }
    return false;
  }
};

}  // namespace

void installArrivingTextRule(QApplication& app) {
  if (ArrivingTextRule::installed()) return;
  ArrivingTextRule::installed() = new ArrivingTextRule(&app);
}

}  // namespace tw
