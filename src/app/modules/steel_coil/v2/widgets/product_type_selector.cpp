#include "modules/steel_coil/v2/widgets/product_type_selector.h"

#include "shared/widgets/form_fields.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

struct Choice {
  ProductType type;
  const char* label;
  const char* objectName;
};

constexpr std::array<Choice, 3> kChoices{{
    {ProductType::cr, "CR (Cold Rolled)", "crRadioButton"},
    {ProductType::hr, "HR (Hot Rolled)", "hrRadioButton"},
    {ProductType::other, "Other", "otherRadioButton"},
}};

}  // namespace

ProductTypeSelector::ProductTypeSelector(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("productTypeSelector"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  group_ = new QButtonGroup(this);
  for (const Choice& choice : kChoices) {
    auto* radio = new QRadioButton(QString::fromLatin1(choice.label), this);
    radio->setObjectName(QString::fromLatin1(choice.objectName));
    radio->setMinimumHeight(36);
    group_->addButton(radio, static_cast<int>(static_cast<ProductType::Value>(choice.type)));
    radio->installEventFilter(this);
    layout->addWidget(radio);
  }
  connect(group_, &QButtonGroup::idClicked, this,
          [this](int id) { Q_EMIT productTypeChosen(ProductType(static_cast<ProductType::Value>(id))); });

  otherRow_ = new QWidget(this);
  auto* otherLayout = new QVBoxLayout(otherRow_);
  otherLayout->setContentsMargins(32, 4, 0, 4);
  otherLayout->setSpacing(2);
  auto* otherLabel = new QLabel(QStringLiteral("Specify product type *"), otherRow_);
  otherLabel->setObjectName(QStringLiteral("otherProductTypeLabel"));
  setTextStyle(otherLabel, TextStyle::Label);
  setTextColor(otherLabel, colors().onSurfaceVariant);
  other_ = new QLineEdit(otherRow_);
  other_->setObjectName(QStringLiteral("otherProductTypeLineEdit"));
  other_->setMinimumHeight(36);
  other_->setValidator(new CapitalisingValidator(FieldCapitalisation::characters, other_));
  otherLabel->setBuddy(other_);
  otherError_ = makeErrorLine(QStringLiteral("otherProductTypeErrorLabel"), otherRow_);
  otherLayout->addWidget(otherLabel);
  otherLayout->addWidget(other_);
  otherLayout->addWidget(otherError_);
  layout->addWidget(otherRow_);
  connect(other_, &QLineEdit::returnPressed, this, [this]() { moveFocusOn(other_); });

  error_ = makeErrorLine(QStringLiteral("productTypeErrorLabel"), this);
  layout->addWidget(error_);
  setProductType(std::nullopt);
  setErrorText(std::nullopt);
}

void ProductTypeSelector::setProductType(std::optional<ProductType> type) {
  type_ = type;
  group_->setExclusive(false);
  for (QAbstractButton* button : group_->buttons()) {
    const QSignalBlocker block(button);
    button->setChecked(type && group_->id(button) == static_cast<int>(static_cast<ProductType::Value>(*type)));
  }
  group_->setExclusive(true);
  const bool other = type == ProductType::other;
  otherRow_->setVisible(other);
  if (!other) otherError_->hide();
}

bool ProductTypeSelector::eventFilter(QObject* watched, QEvent* event) {
  // Qt would take the keyboard to the choice that had it last (the last
  // coil's type): with nothing chosen, the group is entered at its top.
  if (event->type() == QEvent::FocusIn && !group_->checkedButton()) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    QAbstractButton* first = group_->buttons().value(0);
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && first && watched != first &&
        first->isVisible() && first->isEnabled()) {
      // At once: a Space typed right after the Tab picks the first choice.
      first->setFocus(reason);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ProductTypeSelector::setErrorText(const std::optional<QString>& errorText) {
  error_->setText(errorText.value_or(QString()));
  error_->setVisible(errorText.has_value());
}

bool ProductTypeSelector::validate() {
  const std::optional<QString> message =
      type_ == ProductType::other && otherCheck_ ? otherCheck_(other_->text()) : std::nullopt;
  showOtherError(message);
  return !message.has_value();
}

void ProductTypeSelector::showOtherError(const std::optional<QString>& message) {
  otherError_->setText(message.value_or(QString()));
  otherError_->setVisible(message.has_value() && type_ == ProductType::other);
}

}  // namespace tw::coil
