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
  // A text over the limit keeps what the field held and cuts what came in
  // (a paste or a drop in the middle, a value the program set): the field's
  // own end stays, and the cursor stands after what was kept of the new text.
  void cut(const QString& text) {
    if (text.size() <= limit_) {
      held_ = text;
      return;
    }
    // What came in lies between the part before it and the part after it
    // that the held text and the new one share; the cursor stands at its end
    // (where a paste or a drop leaves it), within that shared end.
    qsizetype sharedEnd = 0;
    while (sharedEnd < held_.size() && held_.at(held_.size() - 1 - sharedEnd) == text.at(text.size() - 1 - sharedEnd))
      ++sharedEnd;
    const qsizetype afterCursor = text.size() - edit_->cursorPosition();
    const qsizetype tail = afterCursor >= 0 && afterCursor <= sharedEnd ? afterCursor : sharedEnd;
    qsizetype head = 0;
    while (head < held_.size() - tail && held_.at(head) == text.at(head)) ++head;
    const QString incoming = text.mid(head, text.size() - tail - head);
    const QString kept = cutAtCharacterBoundary(incoming, limit_ - head - tail);
    const QString shown = text.left(head) + kept + text.right(tail);
    held_ = shown;
    edit_->setText(shown);
    edit_->setCursorPosition(static_cast<int>(head + kept.size()));
  }

  QLineEdit* edit_;
  qsizetype limit_;
  // The field's text as last kept, never over the limit.
  QString held_;
};

}  // namespace

void limitTextLength(QLineEdit* edit, qsizetype limit) {
  if (!edit || limit <= 0) return;
  new TextLengthLimit(edit, limit);
}

}  // namespace tw
