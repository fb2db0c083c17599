#include "modules/steel_coil/v2/widgets/extracted_field_row.h"

#include "shared/widgets/form_fields.h"
#include "shell/theme.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tw::coil {

CapitalisingValidator::CapitalisingValidator(FieldCapitalisation capitalisation, QObject* parent)
    : QValidator(parent), capitalisation_(capitalisation) {}

QValidator::State CapitalisingValidator::validate(QString& input, int&) const {
  switch (capitalisation_) {
    case FieldCapitalisation::none: break;
    case FieldCapitalisation::characters: input = input.toUpper(); break;
    case FieldCapitalisation::words:
      for (qsizetype i = 0; i < input.size(); ++i)
        if (input.at(i).isLetter() && (i == 0 || input.at(i - 1).isSpace())) input[i] = input.at(i).toUpper();
      break;
  }
  return Acceptable;
}

void moveFocusOn(QWidget* from) {
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(from, &tab);
}

ExtractedFieldRow::ExtractedFieldRow(const QString& label, const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name + QStringLiteral("FieldRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  label_ = new QLabel(label, this);
  label_->setObjectName(name + QStringLiteral("Label"));
  setTextStyle(label_, TextStyle::Label);
  setTextColor(label_, colors().onSurfaceVariant);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(name + QStringLiteral("LineEdit"));
  edit_->setPlaceholderText(QStringLiteral("Missing — tap to enter"));
  edit_->setMinimumHeight(36);
  label_->setBuddy(edit_);
  error_ = makeErrorLine(name + QStringLiteral("ErrorLabel"), this);
  layout->addWidget(label_);
  layout->addWidget(edit_);
  layout->addWidget(error_);

  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    changed_ = true;
    showCheck();
    Q_EMIT edited(text);
  });
  // Enter moves on to the next field, as Tab does.
  connect(edit_, &QLineEdit::returnPressed, this, [this]() { moveFocusOn(edit_); });
}

void ExtractedFieldRow::setCapitalisation(FieldCapitalisation capitalisation) {
  capitalisation_ = capitalisation;
  updateValidator();
}

void ExtractedFieldRow::setDecimalKeyboard(bool decimal) {
  edit_->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
}

void ExtractedFieldRow::updateValidator() {
  delete edit_->validator();
  if (capitalisation_ == FieldCapitalisation::none)
    edit_->setValidator(nullptr);
  else
    edit_->setValidator(new CapitalisingValidator(capitalisation_, edit_));
}

QString ExtractedFieldRow::text() const { return edit_->text(); }

void ExtractedFieldRow::setText(const QString& text) {
  edit_->setText(text);
  if (changed_) showCheck();
}

std::optional<QString> ExtractedFieldRow::errorText() const { return check_ ? check_(edit_->text()) : std::nullopt; }

void ExtractedFieldRow::showCheck() {
  const std::optional<QString> message = errorText();
  error_->setText(message.value_or(QString()));
  error_->setVisible(message.has_value());
}

bool ExtractedFieldRow::validate() {
  showCheck();
  return !errorText().has_value();
}

}  // namespace tw::coil
