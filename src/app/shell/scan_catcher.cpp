#include "shell/scan_catcher.h"

#include "shared/input/scan_pace.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/scan_input.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <chrono>

namespace tw {
namespace {

// How long held keys wait for the next key of a scan: past the rule's
// longest gap, with room for a busy event loop that reads keys late.
constexpr std::chrono::milliseconds kHoldAtMost{150};

// The text box a key to widget types into, when it takes typing.
QWidget* textBoxOf(QWidget* widget) {
  if (!widget || !widget->isEnabled()) return nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->isReadOnly() ? nullptr : line;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->isReadOnly() ? nullptr : plain;
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) return rich->isReadOnly() ? nullptr : rich;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
    return spin->isReadOnly() ? nullptr : spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->isEditable() ? combo->lineEdit() : nullptr;
  return nullptr;
}

QString textOf(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->toPlainText();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->toPlainText();
  return QString();
}

// Where the cursor and the selection's other end stand.
std::pair<int, int> cursorOf(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) {
    const int cursor = line->cursorPosition();
    if (!line->hasSelectedText()) return {cursor, cursor};
    const int start = line->selectionStart();
    const int end = start + static_cast<int>(line->selectedText().size());
    return {cursor, cursor == start ? end : start};
  }
  QTextCursor cursor;
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) cursor = plain->textCursor();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) cursor = rich->textCursor();
  return {cursor.position(), cursor.anchor()};
}

// Puts box back to before: the part typed since is replaced by what stood
// there, as an edit of the box's own (its listeners hear of it), and the
// cursor and selection go back.
void restore(QWidget* box, const QString& before, int cursor, int anchor) {
  const QString now = textOf(box);
  if (now != before) {
    qsizetype prefix = 0;
    while (prefix < now.size() && prefix < before.size() && now.at(prefix) == before.at(prefix)) ++prefix;
    qsizetype suffix = 0;
    while (suffix < now.size() - prefix && suffix < before.size() - prefix &&
           now.at(now.size() - 1 - suffix) == before.at(before.size() - 1 - suffix))
      ++suffix;
    const QString was = before.mid(prefix, before.size() - prefix - suffix);
    const auto from = static_cast<int>(prefix);
    const auto length = static_cast<int>(now.size() - prefix - suffix);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
      line->setSelection(from, length);
      line->insert(was);
    } else {
      QTextDocument* document = nullptr;
      if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) document = plain->document();
      if (auto* rich = qobject_cast<QTextEdit*>(box)) document = rich->document();
      if (document) {
        QTextCursor edit(document);
        edit.setPosition(from);
        edit.setPosition(from + length, QTextCursor::KeepAnchor);
        edit.insertText(was);
      }
    }
  }
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    if (cursor == anchor) {
      line->setCursorPosition(cursor);
    } else {
      line->setSelection(anchor, cursor - anchor);
    }
    return;
  }
  const auto place = [&](QTextCursor text) {
    text.setPosition(anchor);
    text.setPosition(cursor, QTextCursor::KeepAnchor);
    return text;
  };
  if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) plain->setTextCursor(place(plain->textCursor()));
  if (auto* rich = qobject_cast<QTextEdit*>(box)) rich->setTextCursor(place(rich->textCursor()));
}

bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
  }
}

void send(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(type, key, modifiers, text);
  QCoreApplication::sendEvent(to, &event);
}

}  // namespace

ScanCatcher::ScanCatcher(Navigator* navigator)
    : QObject(navigator), navigator_(navigator), pace_(std::make_unique<ScanPace>()) {
  releaseTimer_.setSingleShot(true);
  releaseTimer_.setInterval(kHoldAtMost);
  connect(&releaseTimer_, &QTimer::timeout, this, &ScanCatcher::releaseHeld);
}

ScanCatcher::~ScanCatcher() = default;

ScanInput* ScanCatcher::owner() const {
  const QList<Route*> routes = navigator_->routes();
  for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
    QWidget* widget = (*it)->widget();
    if (!widget || !(*it)->isActive()) continue;
    if (auto* scans = widget->findChild<ScanInput*>(QString(), Qt::FindDirectChildrenOnly)) return scans;
  }
  return nullptr;
}

bool ScanCatcher::isActive() const {
  if (owner() || handingOver_) return true;
  // The page handed over to, with nothing over it: its own dialogs (a job's
  // name to edit) take what is typed into them.
  return handedTo_ && handedTo_ == navigator_->currentRoute();
}

void ScanCatcher::routesChanged() {
  const bool hasOwner = owner() != nullptr;
  if (hadOwner_ && !hasOwner) {
    // The page it hands over to is the one on top once the navigator is done
    // (a replacement closes one page and pushes the next).
    handingOver_ = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
          handingOver_ = false;
          if (!owner()) handedTo_ = navigator_->currentPage();
        },
        Qt::QueuedConnection);
  } else if (hasOwner || (!handingOver_ && handedTo_ && handedTo_ != navigator_->currentPage())) {
    handedTo_ = nullptr;
  }
  hadOwner_ = hasOwner;
  if (!isActive()) endRun();
}

bool ScanCatcher::keyPressed(QWidget* to, const Key& typed) {
  if (!isActive()) {
    endRun();
    return false;
  }
  const int key = typed.key;
  const Qt::KeyboardModifiers modifiers = typed.modifiers;
  const QString& text = typed.text;
  if (typed.time == 0 || isModifierKey(key)) return false;
  // A key reported as repeating is judged by its time like any other: Qt
  // reads a key let go and pressed again within one millisecond (a scanner
  // typing "00") as a repeat, and a key held down repeats too slowly to be
  // a scan.
  const auto at = static_cast<quint32>(typed.time);
  const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && !text.isEmpty() && text.at(0).isPrint()) {
    if (pace_->character(at, text)) {
      // The run before is no scan.
      releaseHeld();
      fields_.clear();
    }
    const qsizetype index = pace_->keys() - 1;
    // Reported on a window a dialog blocks: Qt would drop it, and it counts
    // towards a scan.
    if (!to) return true;
    if (QWidget* box = textBoxOf(to)) {
      noteField(box, index);
      return false;
    }
    // The first key of a run acts as typed: alone it is a person's.
    if (index == 0) return false;
    held_.append({to, typed, typed.withRelease});
    releaseTimer_.start();
    return true;
  }
  const bool ending =
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) && !(modifiers & ~Qt::KeypadModifier);
  if (ending && pace_->endsScan(at)) {
    const QString code = pace_->scanCode(at);
    const qsizetype from = pace_->scanStart(at);
    held_.clear();
    releaseTimer_.stop();
    takeBackFromFields(from);
    pace_->reset();
    if (!typed.withRelease) releasesToEat_ << key;
    caught(code);
    return true;
  }
  endRun();
  return false;
}

bool ScanCatcher::keyReleased(int key) {
  if (const qsizetype at = releasesToEat_.indexOf(key); at >= 0) {
    releasesToEat_.removeAt(at);
    return true;
  }
  for (HeldKey& held : held_) {
    if (held.key.key == key && !held.released) {
      held.released = true;
      return true;
    }
  }
  return false;
}

void ScanCatcher::clicked(quint64 time) {
  // No scanner clicks: a click comes between a person's keys and a scan.
  // But a window manager that looks at a click first hands the program the
  // keys typed right after it before the click itself: those go on.
  const qint64 typedAfter = static_cast<qint32>(pace_->lastTime() - static_cast<quint32>(time));
  if (time != 0 && pace_->keys() > 0 && typedAfter >= 0 && typedAfter <= kHoldAtMost.count()) return;
  endRun();
}

void ScanCatcher::releaseHeld() {
  releaseTimer_.stop();
  const QList<HeldKey> held = std::exchange(held_, {});
  for (const HeldKey& key : held) {
    if (!key.to) continue;
    send(key.to, QEvent::KeyPress, key.key.key, key.key.modifiers, key.key.text);
    if (key.released && key.to) send(key.to, QEvent::KeyRelease, key.key.key, key.key.modifiers, key.key.text);
  }
}

void ScanCatcher::endRun() {
  releaseHeld();
  fields_.clear();
  pace_->reset();
}

void ScanCatcher::noteField(QWidget* field, qsizetype key) {
  // Each field as it was before the run's first key reached it, and before
  // its second key (the scan may begin there: ScanPace::scanStart).
  bool noted = false;
  for (const FieldBefore& before : fields_) noted = noted || before.field == field;
  if (noted && key != 1) return;
  const auto [cursor, anchor] = cursorOf(field);
  fields_.append({field, textOf(field), cursor, anchor, key});
}

void ScanCatcher::takeBackFromFields(qsizetype from) {
  const QList<FieldBefore> fields = std::exchange(fields_, {});
  QList<QWidget*> restored;
  for (const FieldBefore& before : fields) {
    // The first state noted at or after the scan's first key; a field that
    // only the keys before it reached keeps them.
    if (!before.field || before.key < from || restored.contains(before.field)) continue;
    restored << before.field;
    restore(before.field, before.text, before.cursor, before.anchor);
  }
}

void ScanCatcher::caught(const QString& code) {
  if (ScanInput* scans = owner()) {
    scans->takeScan(code);
    return;
  }
  // The scanning page is gone: the scan is named, not dropped in silence.
  if (code.trimmed().isEmpty()) return;
  if (NoticeArea* notices = navigator_->noticeArea()) notices->showNotice({ScanInput::notStoredText({code})});
}

}  // namespace tw
