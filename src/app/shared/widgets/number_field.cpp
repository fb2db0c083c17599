#include "shared/widgets/number_field.h"

#include "shared/input/input_filters.h"
#include "shared/widgets/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tw {
namespace {

constexpr const char* kCheckProperty = "twNumberFieldCheck";

QString stemOf(const QString& objectName) {
  return objectName.endsWith(QStringLiteral("LineEdit")) ? objectName.chopped(8) : objectName;
}

const InputFilters& filtersOf(NumberFieldKind kind) {
  switch (kind) {
    case NumberFieldKind::SignedDecimal: return signedDecimalInputFormatters();
    case NumberFieldKind::Integer: return integerInputFormatters();
    case NumberFieldKind::Decimal: break;
  }
  return decimalInputFormatters();
}

}  // namespace

TypedNumberReader defaultNumberReader(NumberFieldKind kind) {
  if (kind != NumberFieldKind::Integer) return [](const QString& text) { return readTypedNumber(text); };
  return [](const QString& text) -> std::optional<double> {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<double>(value);
  };
}

NumberFieldCheck::NumberFieldCheck(QLineEdit* edit, NumberFieldKind kind, TypedNumberReader read)
    : QObject(edit), edit_(edit), read_(read ? std::move(read) : defaultNumberReader(kind)) {
  edit->setValidator(new FilterValidator(filtersOf(kind), edit));
  if (edit->inputMethodHints() == Qt::ImhNone) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit->setProperty(kCheckProperty, QVariant::fromValue<QObject*>(this));
  error_ = makeErrorLine(stemOf(edit->objectName()) + QStringLiteral("NumberErrorLabel"), edit->parentWidget());
  error_->setText(QString::fromUtf8(kNotANumberText));
  connect(edit, &QLineEdit::textChanged, this, &NumberFieldCheck::update);
  update();
}

bool NumberFieldCheck::isRefused() const { return isRefusedNumberText(edit_->text(), read_); }

NumberFieldCheck* NumberFieldCheck::of(const QLineEdit* edit) {
  return edit ? qobject_cast<NumberFieldCheck*>(edit->property(kCheckProperty).value<QObject*>()) : nullptr;
}

void NumberFieldCheck::update() { error_->setVisible(isRefused()); }

QLabel* attachNumberCheck(QLineEdit* edit, NumberFieldKind kind, TypedNumberReader read) {
  return (new NumberFieldCheck(edit, kind, std::move(read)))->errorLabel();
}

QWidget* makeNumberField(const QString& objectName, NumberFieldKind kind, QWidget* parent, QLineEdit*& edit,
                         TypedNumberReader read) {
  auto* block = new QWidget(parent);
  block->setObjectName(stemOf(objectName) + QStringLiteral("FieldWidget"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  edit = makeLineField(objectName, block);
  QLabel* error = attachNumberCheck(edit, kind, std::move(read));
  column->addWidget(edit);
  column->addWidget(error);
  return block;
}

}  // namespace tw
