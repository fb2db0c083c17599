#include "shell/scan_input.h"

#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tw {
namespace {

// Presses swallowed whose releases have not come (a release can be lost to
// a window that closed): never more than a scan's worth.
constexpr qsizetype kMostSwallowed = 256;

// A control that takes typing itself.
bool takesText(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
  if (qobject_cast<const QAbstractSpinBox*>(widget)) return true;
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return false;
}

// The Qt key code of a typed character, as a keyboard would send it.
int keyCodeOf(QChar c) {
  const char16_t u = c.toUpper().unicode();
  return u >= 0x20 && u < 0x7f ? static_cast<int>(u) : static_cast<int>(Qt::Key_unknown);
}

}  // namespace

ScanInput::ScanInput(QWidget* page, QLineEdit* field, Hooks hooks)
    : QObject(page), page_(page), field_(field), hooks_(std::move(hooks)) {}

ScanInput::~ScanInput() {
  const QStringList lost = keptScans();
  if (lost.isEmpty() || !navigator_) return;
  if (NoticeArea* notices = navigator_->noticeArea()) notices->showNotice({notStoredText(lost)});
}

QString ScanInput::notStoredText(const QStringList& codes) {
  QStringList quoted;
  for (const QString& code : codes) quoted << QStringLiteral("“") + code.trimmed() + QStringLiteral("”");
  return QStringLiteral("Not stored: ") + quoted.join(QStringLiteral(", ")) +
         (codes.size() == 1 ? QStringLiteral(" — scan it again.") : QStringLiteral(" — scan them again."));
}

QStringList ScanInput::keptScans() const {
  QStringList scans;
  for (const QString& scan : queue_) {
    if (!scan.trimmed().isEmpty()) scans << scan;
  }
  if (!run_.trimmed().isEmpty()) scans << run_;
  return scans;
}

bool ScanInput::isReady() const {
  if (!page_ || !field_ || !navigator_) return false;
  // Nothing over the page: no question showing or opening.
  const Route* top = navigator_->currentRoute();
  if (!top || top->widget() != page_) return false;
  if (!field_->isVisible() || !field_->isEnabled() || field_->isReadOnly()) return false;
  return !hooks_.ready || hooks_.ready();
}

void ScanInput::refresh() {
  if (!navigator_ && page_) navigator_ = Navigator::of(page_);
  if (drainPending_ || (queue_.isEmpty() && run_.isEmpty())) return;
  drainPending_ = true;
  // After the page has finished what changed its state (a commit's step, a
  // question's answer taken).
  QMetaObject::invokeMethod(this, &ScanInput::drain, Qt::QueuedConnection);
}

void ScanInput::drain() {
  drainPending_ = false;
  if (!isReady()) return;
  if (!queue_.isEmpty()) {
    const QString code = queue_.takeFirst();
    field_->setFocus(Qt::OtherFocusReason);
    field_->setText(code);
    // The commit makes the page busy; its end refreshes again for the next.
    if (hooks_.commit) hooks_.commit(code);
    return;
  }
  if (run_.isEmpty()) return;
  // A scan under way: its characters so far go into the field, where the
  // rest of it follows by itself now that the field has the keyboard.
  const QString typed = run_;
  run_.clear();
  field_->setFocus(Qt::OtherFocusReason);
  typeIntoField(typed);
}

void ScanInput::typeIntoField(const QString& text) {
  for (const QChar c : text) {
    if (!field_) return;
    QKeyEvent press(QEvent::KeyPress, keyCodeOf(c), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field_, &press);
  }
}

bool ScanInput::takeKeyPress(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (!page_ || !field_) return false;
  if (!navigator_) navigator_ = Navigator::of(page_);
  // A text field of the page or of its dialog keeps what is typed into it;
  // the barcode field too, while it is open for a scan.
  if (target && target != field_ && takesText(target)) return false;
  const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
  const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::KeypadModifier);
  const auto swallow = [this, key]() {
    if (swallowed_.size() >= kMostSwallowed) swallowed_.removeFirst();
    swallowed_ << key;
    return true;
  };

  if (isReady() && queue_.isEmpty() && run_.isEmpty()) {
    if (target == field_) return false;
    // A space on its own presses the focused control; a character starts a
    // scan into the field, and the keyboard goes there.
    if (!printable || key == Qt::Key_Space) return false;
    field_->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(field_, &press);
    return swallow();
  }

  // The page cannot take a scan now: it is kept.
  if (printable && (key != Qt::Key_Space || !run_.isEmpty())) {
    const bool first = run_.isEmpty();
    run_ += text;
    swallow();
    if (first && hooks_.kept) hooks_.kept();
    return true;
  }
  if (enter && !run_.isEmpty()) {
    queue_ << run_;
    run_.clear();
    swallow();
    refresh();
    return true;
  }
  if (key == Qt::Key_Backspace && plain && !run_.isEmpty()) {
    run_.chop(1);
    return swallow();
  }
  return false;
}

bool ScanInput::takeKeyRelease(int key) {
  const qsizetype at = swallowed_.indexOf(key);
  if (at < 0) return false;
  swallowed_.removeAt(at);
  return true;
}

}  // namespace tw
