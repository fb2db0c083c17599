#include "shared/widgets/text_length_limit.h"

#include "core/utils/outside_text.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace tw {
namespace {

bool isPrintable(const QString& text) {
  return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

class TextLengthLimit final : public QObject {
 public:
  TextLengthLimit(QLineEdit* edit, qsizetype limit) : QObject(edit), edit_(edit), limit_(limit) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, &TextLengthLimit::cut);
    cut(edit->text());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || edit_->isReadOnly()) return false;
    QString typed;
    if (event->type() == QEvent::KeyPress) {
      // Keys that type nothing (arrows, Backspace) and shortcuts (Ctrl+V:
      // its text is a control character) go on; a paste is cut below.
      typed = static_cast<QKeyEvent*>(event)->text();
      if (!isPrintable(typed)) return false;
    } else if (event->type() == QEvent::InputMethod) {
      typed = static_cast<QInputMethodEvent*>(event)->commitString();
      if (typed.isEmpty()) return false;
    } else {
      return false;
    }
    const qsizetype replaced = edit_->hasSelectedText() ? edit_->selectedText().size() : 0;
    if (edit_->text().size() - replaced + typed.size() <= limit_) return false;
    // Refused: the field keeps its text.
    event->accept();
    return true;
  }

 private:
  void cut(const QString& text) {
    if (text.size() <= limit_) return;
    const QString kept = cutAtCharacterBoundary(text, limit_);
    const int cursor = edit_->cursorPosition();
    edit_->setText(kept);
    edit_->setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
  }

  QLineEdit* edit_;
  qsizetype limit_;
};

}  // namespace

void limitTextLength(QLineEdit* edit, qsizetype limit) {
  if (!edit || limit <= 0) return;
  new TextLengthLimit(edit, limit);
}

}  // namespace tw
