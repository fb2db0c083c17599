#include "shared/widgets/number_field.h"

#include "shared/widgets/form_fields.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {
namespace {

constexpr const char* kCheckProperty = "twNumberFieldCheck";

QString stemOf(const QString& objectName) {
  return objectName.endsWith(QStringLiteral("LineEdit")) ? objectName.chopped(8) : objectName;
}

// The words a form shows for a field: its label's text without the mark of a
// required field, else the field's accessible name.
QString fieldName(const QLineEdit* edit) {
  for (const QLabel* label : edit->window()->findChildren<QLabel*>()) {
    if (label->buddy() != edit) continue;
    QString text = label->text().trimmed();
    if (text.endsWith(QLatin1Char('*'))) text = text.chopped(1).trimmed();
    return text.remove(QLatin1Char('&'));
  }
  return edit->accessibleName();
}

}  // namespace

NumberFieldCheck::NumberFieldCheck(QLineEdit* edit, NumberFormat format) : QObject(edit), edit_(edit), format_(format) {
  if (edit->inputMethodHints() == Qt::ImhNone) {
    edit->setInputMethodHints(format.kind == NumberFieldKind::Integer ? Qt::ImhDigitsOnly
                                                                      : Qt::ImhFormattedNumbersOnly);
  }
  if (edit->toolTip().isEmpty()) edit->setToolTip(numberFormatHint(format));
  edit->setProperty(kCheckProperty, QVariant::fromValue<QObject*>(this));
  error_ = makeErrorLine(stemOf(edit->objectName()) + QStringLiteral("NumberErrorLabel"), edit->parentWidget());
  value_ = start_ = read(edit->text());
  updateLine();
  edit->installEventFilter(this);
  // QLineEdit tells a user's edit (textEdited) before the change itself
  // (textChanged), which a setText by the program sends alone.
  connect(edit, &QLineEdit::textEdited, this, &NumberFieldCheck::textEdited);
  connect(edit, &QLineEdit::textChanged, this, &NumberFieldCheck::textChanged);
}

bool NumberFieldCheck::isRefused() const { return isRefusedNumberText(edit_->text(), format_); }

void NumberFieldCheck::setPlausibleRange(PlausibleRange range) {
  plausible_ = range;
  updateLine();
}

bool NumberFieldCheck::needsCheck() const {
  if (!plausible_ || isRefused()) return false;
  const std::optional<double> typed = read(edit_->text());
  return typed && !plausible_->contains(*typed);
}

void NumberFieldCheck::updateLine() {
  if (isRefused()) {
    error_->setText(QString::fromUtf8(kNotANumberText));
    error_->show();
  } else if (needsCheck()) {
    error_->setText(QString::fromUtf8(kCheckThisValueText));
    error_->show();
  } else {
    error_->hide();
  }
}

NumberFieldCheck* NumberFieldCheck::of(const QLineEdit* edit) {
  return edit ? qobject_cast<NumberFieldCheck*>(edit->property(kCheckProperty).value<QObject*>()) : nullptr;
}

std::optional<double> NumberFieldCheck::read(const QString& text) const { return readTypedNumber(text, format_); }

bool NumberFieldCheck::eventFilter(QObject* watched, QEvent* event) {
  // An edit begins when the field takes the focus: a text refused from now
  // on stands for the value the field had then.
  if (watched == edit_ && event->type() == QEvent::FocusIn) start_ = value_;
  return QObject::eventFilter(watched, event);
}

void NumberFieldCheck::textEdited(const QString& text) {
  editedText_ = text;
  userEdit_ = true;
  value_ = isRefusedNumberText(text, format_) ? start_ : read(text);
  updateLine();
  Q_EMIT edited(text, value_);
}

void NumberFieldCheck::textChanged(const QString& text) {
  updateLine();
  if (userEdit_ && text == editedText_) {
    userEdit_ = false;
    return;
  }
  // The program put a text in (also from within a handler of the user's
  // edit): the field stands for what it reads as.
  value_ = start_ = read(edit_->text());
}

QLabel* attachNumberCheck(QLineEdit* edit, NumberFormat format) {
  return (new NumberFieldCheck(edit, format))->errorLabel();
}

QLabel* attachNumberCheck(QLineEdit* edit, NumberFormat format, PlausibleRange range) {
  auto* check = new NumberFieldCheck(edit, format);
  check->setPlausibleRange(range);
  return check->errorLabel();
}

QWidget* makeNumberField(const QString& objectName, NumberFormat format, QWidget* parent, QLineEdit*& edit) {
  auto* block = new QWidget(parent);
  block->setObjectName(stemOf(objectName) + QStringLiteral("FieldWidget"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  edit = makeLineField(objectName, block);
  QLabel* error = attachNumberCheck(edit, format);
  column->addWidget(edit);
  column->addWidget(error);
  return block;
}

QLineEdit* firstRefusedNumberField(const QWidget* root) {
  if (!root) return nullptr;
  // Focus order is the order a surveyor walks the form in; the chain is a
  // ring over the whole window, so it ends back at root.
  const qsizetype widgets = root->window()->findChildren<QWidget*>().size() + 1;
  qsizetype seen = 0;
  for (QWidget* w = root->nextInFocusChain(); w && w != root && seen++ < widgets; w = w->nextInFocusChain()) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || !root->isAncestorOf(edit) || !edit->isVisibleTo(root)) continue;
    if (const NumberFieldCheck* check = NumberFieldCheck::of(edit); check && check->isRefused()) return edit;
  }
  return nullptr;
}

QString refuseNumberField(QLineEdit* edit) {
  for (QWidget* w = edit->parentWidget(); w; w = w->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->ensureWidgetVisible(edit);
      // Once more after the layout settled, for a field just shown.
      QTimer::singleShot(0, scroll, [scroll, field = QPointer<QLineEdit>(edit)]() {
        if (field) scroll->ensureWidgetVisible(field);
      });
      break;
    }
  }
  edit->setFocus(Qt::OtherFocusReason);
  return notANumberSentence(fieldName(edit));
}

}  // namespace tw
