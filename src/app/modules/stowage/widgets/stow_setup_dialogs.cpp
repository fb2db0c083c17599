#include "modules/stowage/widgets/stow_setup_dialogs.h"

#include "modules/stowage/models/stow_grade_palette.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/screens/stow_setup_controller.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shell/focus_mark.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantMap>

namespace tw {
namespace {

// Writes every letter of a grade name as a capital while it is typed.
class CapitalsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

QVBoxLayout* dialogLayout(KitDialog* dialog, const QString& titleText) {
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(10);
  auto* title = new QLabel(titleText, dialog);
  title->setObjectName(QStringLiteral("titleLabel"));
  title->setTextFormat(Qt::PlainText);
  setTextStyle(title, TextStyle::Headline);
  setTextColor(title, colors().onSurface);
  layout->addWidget(title);
  layout->addSpacing(6);
  return layout;
}

QLineEdit* decimalField(const QString& objectName, const QString& text, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(objectName);
  edit->setMinimumHeight(40);
  attachNumberCheck(edit, kStowNumberFormat);
  return edit;
}

// The field and, under it, its "Not a number" line.
void addDecimalField(QVBoxLayout* layout, QLineEdit* edit) {
  layout->addWidget(edit);
  layout->addWidget(NumberFieldCheck::of(edit)->errorLabel());
}

// "Cancel" and "Save" at the bottom right.
QPushButton* addButtons(KitDialog* dialog, QVBoxLayout* layout) {
  const DialogButtonRow buttons =
      makeDialogButtonRow(dialog, QStringLiteral("Save"), QStringLiteral("saveButton"), ButtonStyle::Filled, true);
  buttons.layout->setSpacing(8);
  layout->addSpacing(10);
  layout->addLayout(buttons.layout);
  QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, [dialog]() { dialog->dismiss(); });
  dialog->setMinimumWidth(360);
  dialog->setMaximumWidth(560);
  return buttons.action;
}

QString swatchStyle(std::uint32_t colour, bool chosen) {
  const QString fill = QColor::fromRgba(colour).name();
  const QString ring = chosen ? colors().onSurface.name() : fill;
  return QStringLiteral("QToolButton { background: %1; border: 3px solid %2; border-radius: 18px; }").arg(fill, ring);
}

}  // namespace

StowCapacityDialog::StowCapacityDialog(long long holdNo, const QString& unitLabel, const QString& capacityText,
                                       QWidget* parent)
    : KitDialog(parent) {
  setObjectName(QStringLiteral("capacityDialog"));
  QVBoxLayout* layout = dialogLayout(this, StowSetupController::holdTitle(holdNo) + QStringLiteral(" capacity"));
  field_ = decimalField(QStringLiteral("capacityLineEdit"), capacityText, this);
  layout->addWidget(makeFieldLabel(QStringLiteral("Capacity (") + unitLabel + QStringLiteral(")"), field_, this));
  addDecimalField(layout, field_);
  QPushButton* save = addButtons(this, layout);
  // Text that is not a number stays in the dialog, which says so under the
  // field and gives it the focus.
  connect(save, &QPushButton::clicked, this, [this]() {
    if (NumberFieldCheck::of(field_)->isRefused()) {
      field_->setFocus(Qt::OtherFocusReason);
      return;
    }
    finishWith(field_->text());
  });
}

void StowCapacityDialog::showEvent(QShowEvent* event) {
  KitDialog::showEvent(event);
  field_->setFocus();
}

StowGradeDialog::StowGradeDialog(const QString& sfUnitLabel, std::uint32_t colour, const std::optional<QString>& name,
                                 const QString& sfText, QWidget* parent)
    : KitDialog(parent), colour_(colour), isNew_(!name) {
  setObjectName(QStringLiteral("gradeDialog"));
  QVBoxLayout* layout = dialogLayout(this, isNew_ ? QStringLiteral("Add Grade") : QStringLiteral("Edit Grade"));

  name_ = new QLineEdit(name.value_or(QString()), this);
  name_->setObjectName(QStringLiteral("nameLineEdit"));
  name_->setMinimumHeight(40);
  name_->setValidator(new CapitalsValidator(name_));
  layout->addWidget(makeFieldLabel(QStringLiteral("Grade / Cargo Name"), name_, this));
  layout->addWidget(name_);

  sf_ = decimalField(QStringLiteral("sfLineEdit"), sfText, this);
  layout->addWidget(makeFieldLabel(QStringLiteral("Assumed SF (") + sfUnitLabel + QStringLiteral(")"), sf_, this));
  addDecimalField(layout, sf_);
  auto* help = new QLabel(QStringLiteral("Optional - used by the planner"), this);
  help->setObjectName(QStringLiteral("sfHelpLabel"));
  setTextStyle(help, TextStyle::Small);
  setTextColor(help, colors().onSurfaceVariant);
  layout->addWidget(help);

  layout->addSpacing(6);
  layout->addWidget(makeFieldLabel(QStringLiteral("Colour"), nullptr, this));
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  for (size_t i = 0; i < kStowGradePalette.size(); ++i) {
    const std::uint32_t swatchColour = kStowGradePalette[i];
    auto* swatch = new QToolButton(this);
    swatch->setObjectName(QStringLiteral("swatch%1ToolButton").arg(i));
    swatch->setCheckable(true);
    swatch->setFixedSize(36, 36);
    swatch->setIconSize(QSize(20, 20));
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->setToolTip(QColor::fromRgba(swatchColour).name());
    // The keyboard's ring goes round the disc.
    swatch->setProperty(kFocusRingRadiusProperty, 18);
    connect(swatch, &QToolButton::clicked, this, [this, swatchColour]() { choose(swatchColour); });
    grid->addWidget(swatch, static_cast<int>(i / 5), static_cast<int>(i % 5));
    swatches_ << swatch;
  }
  auto* swatchRow = new QHBoxLayout;
  swatchRow->addLayout(grid);
  swatchRow->addStretch(1);
  layout->addLayout(swatchRow);
  choose(colour_);

  QPushButton* save = addButtons(this, layout);
  connect(save, &QPushButton::clicked, this, &StowGradeDialog::save);
}

void StowGradeDialog::showEvent(QShowEvent* event) {
  KitDialog::showEvent(event);
  if (isNew_) name_->setFocus();
}

void StowGradeDialog::choose(std::uint32_t colour) {
  colour_ = colour;
  // A colour outside the palette marks no swatch and stays until one is chosen.
  for (size_t i = 0; i < kStowGradePalette.size(); ++i) {
    QToolButton* swatch = swatches_[static_cast<qsizetype>(i)];
    const bool chosen = kStowGradePalette[i] == colour;
    swatch->setChecked(chosen);
    swatch->setStyleSheet(swatchStyle(kStowGradePalette[i], chosen));
    swatch->setIcon(chosen ? Icons::icon(QStringLiteral("check"), Qt::white) : QIcon());
  }
}

void StowGradeDialog::save() {
  // A factor saying "Not a number" takes the focus; the dialog stays open.
  if (NumberFieldCheck::of(sf_)->isRefused()) {
    sf_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const std::optional<StowGradeInput> input = StowSetupController::readGradeInput(name_->text(), colour_, sf_->text());
  if (!input) return;
  QVariantMap result{{QStringLiteral("name"), input->name},
                     {QStringLiteral("colour"), QVariant::fromValue(input->colour)}};
  if (input->sf) result.insert(QStringLiteral("sf"), *input->sf);
  finishWith(result);
}

}  // namespace tw
