#include "modules/draft_survey/widgets/ds_undo_suffix.h"

#include "shell/screen_frame.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace tw {
namespace {

constexpr int kIconSize = 20;
const char* const kSuffixName = "undoSuffix";

}  // namespace

DsUndoSuffix::DsUndoSuffix(QLineEdit* field, ChangeHandler onChanged)
    : QObject(field), field_(field), onChanged_(std::move(onChanged)) {
  setObjectName(QString::fromLatin1(kSuffixName));
  button_ = makeIconButton(QStringLiteral("undo"), QString(), QStringLiteral("undoToolButton"), field, kIconSize);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setFixedSize(kIconSize + 8, kIconSize + 8);
  button_->hide();
  connect(button_, &QToolButton::clicked, this, &DsUndoSuffix::restore);
  connect(field, &QLineEdit::textChanged, this, &DsUndoSuffix::update);
  field->installEventFilter(this);
}

void DsUndoSuffix::setBaseline(std::optional<QString> baseline) {
  baseline_ = std::move(baseline);
  if (baseline_) {
    button_->setToolTip(baseline_->isEmpty() ? QStringLiteral("Restore (blank)")
                                             : QStringLiteral("Restore ") + *baseline_);
  }
  update();
}

bool DsUndoSuffix::isShown() const { return !button_->isHidden(); }

bool DsUndoSuffix::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void DsUndoSuffix::update() {
  const bool show = baseline_ && field_->text() != *baseline_;
  if (show == isShown()) return;
  button_->setVisible(show);
  QMargins margins = field_->textMargins();
  margins.setRight(show ? button_->width() : 0);
  field_->setTextMargins(margins);
  place();
}

void DsUndoSuffix::place() {
  const int x = field_->width() - button_->width() - 2;
  button_->move(x, (field_->height() - button_->height()) / 2);
}

void DsUndoSuffix::restore() {
  if (!baseline_) return;
  const QString text = *baseline_;
  field_->setText(text);
  field_->deselect();
  field_->setCursorPosition(static_cast<int>(text.size()));
  if (onChanged_) onChanged_(text);
}

DsUndoSuffix* dsUndoSuffix(QLineEdit* field, DsUndoSuffix::ChangeHandler onChanged, std::optional<QString> baseline) {
  auto* suffix = field->findChild<DsUndoSuffix*>(QString::fromLatin1(kSuffixName), Qt::FindDirectChildrenOnly);
  if (suffix) {
    suffix->setChangeHandler(std::move(onChanged));
  } else {
    suffix = new DsUndoSuffix(field, std::move(onChanged));
  }
  suffix->setBaseline(std::move(baseline));
  return suffix;
}

}  // namespace tw
