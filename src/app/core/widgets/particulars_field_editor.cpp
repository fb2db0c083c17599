/*
 * Lets the user edit one value as text in a bottom sheet and hands the trimmed result to a waiting
 * coroutine. showParticularsFieldEditor() opens the sheet and suspends; each change of the text
 * decides anew whether Save is enabled, and Save runs the optional store function before the sheet
 * may close. The result travels back as a QVariant, whose type tells a finished edit from a sheet
 * closed without one.
 */
#include "core/widgets/particulars_field_editor.h"

#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Lets the result be wrapped in a QVariant for finishWith() and recognised by its type after the
// wait. The macro belongs outside the namespace and before the first fromValue().
Q_DECLARE_METATYPE(tw::ParticularsFieldEditResult)

namespace tw {

// The kind alone picks the number format, and a range only adds to it, so a text field ignores a
// range even when one is given.
QLabel* attachParticularsNumberCheck(QLineEdit* edit, ParticularsFieldKind kind, std::optional<PlausibleRange> range) {
  if (kind == ParticularsFieldKind::text) return nullptr;
  if (range) return attachNumberCheck(edit, particularsNumberFormat(kind), *range);
  return attachNumberCheck(edit, particularsNumberFormat(kind));
}

namespace {

// The editor's field has the keyboard focus as soon as the sheet shows.
class FieldEditorSheet : public BottomSheet {
 public:
  FieldEditorSheet(const QString& label, ParticularsFieldKind kind, const std::optional<QString>& currentText,
                   ParticularsFieldStore store, std::optional<PlausibleRange> range)
      : store_(std::move(store)) {
    setObjectName(QStringLiteral("particularsFieldEditorSheet"));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 0, 24, 8);
    column->setSpacing(0);

    auto* title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::Title);
    setTextColor(title, colors().onSurface);
    column->addWidget(title);
    column->addSpacing(16);

    edit_ = makeLineField(QStringLiteral("valueLineEdit"), this);
    edit_->setAccessibleName(label);
    QLabel* notANumber = attachParticularsNumberCheck(edit_, kind, range);
    edit_->setText(currentText.value_or(QString()));
    column->addWidget(edit_);
    if (notANumber) column->addWidget(notANumber);
    column->addSpacing(4);
    auto* note = new QLabel(QStringLiteral("Leave empty to clear"), this);
    note->setObjectName(QStringLiteral("noteLabel"));
    setTextStyle(note, TextStyle::Small);
    setTextColor(note, colors().onSurfaceVariant);
    column->addWidget(note);
    // A failed save's sentence; the sheet stays open with the typed text.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("errorLabel"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    setTextStyle(error_, TextStyle::Body);
    setTextColor(error_, colors().error);
    error_->hide();
    column->addSpacing(12);
    column->addWidget(error_);
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFixedHeight(48);
    // In a Qt dialog Enter can trigger an auto-default button. With that off on both buttons,
    // Enter in the field acts only through returnPressed below.
    cancel->setAutoDefault(false);
    setButtonStyle(cancel, ButtonStyle::Outlined);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setFixedHeight(48);
    save_->setAutoDefault(false);
    setButtonStyle(save_, ButtonStyle::Filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save_, 1);
    column->addLayout(buttons);
    body()->addLayout(column);

    // Also called once by hand: the starting text was set before textChanged was connected, so no
    // signal would give the button its first state.
    const auto canSave = [this, kind]() { save_->setEnabled(particularsCanSave(kind, edit_->text())); };
    connect(edit_, &QLineEdit::textChanged, this, canSave);
    canSave();
    connect(cancel, &QPushButton::clicked, this, [this]() { dismiss(); });
    connect(save_, &QPushButton::clicked, this, [this]() { save(); });
    // Enter saves when Save is enabled, as the button would.
    connect(edit_, &QLineEdit::returnPressed, this, [this]() {
      if (save_->isEnabled()) save();
    });
    setFocusProxy(edit_);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    BottomSheet::showEvent(event);
    // Focus lands once the sheet is placed; the cursor goes after the text
    // rather than selecting it, so typing continues the value.
    QTimer::singleShot(0, edit_, [edit = edit_]() {
      // The field is the timer's context object, so Qt drops this call if the field is destroyed
      // before the event loop reaches it.
      edit->setFocus(Qt::PopupFocusReason);
      edit->deselect();
      edit->end(false);
    });
  }

 private:
  // Trims the text and turns a blank into no value: "  12 " gives "12", while "   " leaves the
  // optional empty, which means clear. The button and Enter both end here.
  void save() {
    const QString trimmed = edit_->text().trimmed();
    ParticularsFieldEditResult result;
    if (!trimmed.isEmpty()) result.value = trimmed;
    if (store_) {
      // A returned sentence means failure: the early return skips finishWith(), so the caller
      // keeps waiting and the user can try again. Without a store function the sheet finishes at
      // once.
      if (const std::optional<QString> failure = store_(result)) {
        error_->setText(*failure);
        error_->show();
        edit_->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    finishWith(QVariant::fromValue(result));
  }

  ParticularsFieldStore store_;
  QLineEdit* edit_;
  QLabel* error_;
  QPushButton* save_;
};

}  // namespace

QCoro::Task<std::optional<ParticularsFieldEditResult>> showParticularsFieldEditor(const QWidget* screen, QString label,
                                                                                  ParticularsFieldKind kind,
                                                                                  std::optional<QString> currentText,
                                                                                  ParticularsFieldStore store,
                                                                                  std::optional<PlausibleRange> range) {
  DialogBuilder builder = [label, kind, currentText, store = std::move(store), range](const RouteContext&) {
    return new FieldEditorSheet(label, kind, currentText, store, range);
  };
  const QVariant answer = co_await showSheet(screen, std::move(builder));
  // Two kinds of nothing stay apart here: nullopt means the sheet closed without a saved result,
  // while a result with an empty value means the user cleared the field.
  if (answer.metaType() != QMetaType::fromType<ParticularsFieldEditResult>()) co_return std::nullopt;
  co_return answer.value<ParticularsFieldEditResult>();
}

}  // namespace tw
