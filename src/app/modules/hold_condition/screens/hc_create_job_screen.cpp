/*
 * Lays out the new-job form and ties its fields to the controller. Presses change the controller,
 * and its changed signal runs render, which writes the date, hold count and enabled states back.
 * The particulars stay in their own section and are handed over only when save is called. The base
 * class supplies the header fields, the pinned button and the answer to a save.
 */
#include "modules/hold_condition/screens/hc_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/hold_condition/screens/hc_create_job_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/particulars_form_section.h"
#include "shared/widgets/port_field.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

HcCreateJobScreen::HcCreateJobScreen(HcCreateJobController* given, QWidget* parent)
    : JobFormScreenOver(given ? given : new HcCreateJobController,
                        {QStringLiteral("hcCreateJob"), QStringLiteral("New Hold Condition Job")}, parent) {
  QVBoxLayout* column = this->column();
  QWidget* form = this->form();
  date_ = makeSurveyDateButton(form);

  QStringList purposes;
  for (const HcSurveyPurpose& purpose : HcSurveyPurpose::all()) purposes << purpose.labelText();
  // The purpose's enum value serves as the combo box index, and the handler below turns an index
  // back through all(). Both need all() to list the purposes in value order from 0.
  purpose_ = makeChoiceField(QStringLiteral("purposeComboBox"), purposes,
                             static_cast<HcSurveyPurpose::Value>(controller()->purpose()), form);

  minus_ =
      makeIconButton(QStringLiteral("remove"), QStringLiteral("Fewer holds"), QStringLiteral("minusToolButton"), form);
  plus_ = makeIconButton(QStringLiteral("add"), QStringLiteral("More holds"), QStringLiteral("plusToolButton"), form);
  holds_ = new QLabel(form);
  holds_->setObjectName(QStringLiteral("holdCountLabel"));
  holds_->setAlignment(Qt::AlignCenter);
  holds_->setMinimumWidth(48);
  setTextStyle(holds_, TextStyle::Title);

  particulars_ = new ParticularsFormSection(form);
  particulars_->setObjectName(QStringLiteral("particularsFormSection"));

  column->addSpacing(10);
  column->addWidget(date_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Survey Purpose"), purpose_, form));
  column->addWidget(purpose_);
  column->addSpacing(10);
  auto* holdsRow = new QHBoxLayout;
  auto* holdsLabel = makeFieldLabel(QStringLiteral("Number of holds"), minus_, form);
  holdsRow->addWidget(holdsLabel, 1);
  holdsRow->addWidget(minus_);
  holdsRow->addWidget(holds_);
  holdsRow->addWidget(plus_);
  column->addLayout(holdsRow);
  column->addSpacing(10);
  column->addWidget(particulars_);

  QPushButton* create = pinAction(QStringLiteral("Create Job"), QStringLiteral("createJobButton"),
                                  {.styleSheetMinimumHeight = false, .circleColor = colors().onPrimary});
  // The controller does not know the particulars, so the section is asked separately; either one
  // having content is enough to guard the form.
  guardLeaving([this]() { return controller()->hasUnsavedEdits() || particulars_->vesselDetails().has_value(); });

  const JobHeaderFields& fields = header();
  setTabOrderAfterHeader({date_, purpose_, minus_, plus_, particulars_->toggleButton()});

  HcCreateJobController* c = controller();
  // A combo box reports -1 when nothing is selected, which must not reach all() as an index.
  // setPurpose sends no changed signal, as the box already shows the choice.
  connect(purpose_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setPurpose(HcSurveyPurpose::all()[static_cast<std::size_t>(index)]);
  });
  connect(minus_, &QToolButton::clicked, c, &HcCreateJobController::decrementHolds);
  connect(plus_, &QToolButton::clicked, c, &HcCreateJobController::incrementHolds);
  connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
  pressOnReturn({fields.name, fields.vessel}, [this]() { save(); });
  connect(create, &QPushButton::clicked, this, &HcCreateJobScreen::save);
  connect(controller(), &HcCreateJobController::changed, this, &HcCreateJobScreen::render);
  render();
}

// Leaves the purpose and the particulars alone, since those widgets hold the user's input
// themselves. The step buttons go off at the limits: at 1 hold minus is disabled, at 20 plus is.
void HcCreateJobScreen::render() {
  const HcCreateJobController& c = *controller();
  renderForm();
  date_->setText(c.dateButtonText());
  date_->setEnabled(!c.isSaving());
  holds_->setText(QString::number(c.holdCount()));
  minus_->setEnabled(c.canDecrementHolds());
  plus_->setEnabled(c.canIncrementHolds());
}

// The chosen day goes to the controller, whose changed signal updates the button text. A save in
// progress blocks the picker.
QCoro::Task<> HcCreateJobScreen::pickDate() {
  if (controller()->isSaving()) co_return;
  co_await pickJobDate(this, controller()->date(), controller()->firstPickableDate(), controller()->lastPickableDate(),
                       [c = controller()](QDate day) { c->setDate(day); });
}

void HcCreateJobScreen::save() {
  // Comes before the controller's save, so a refused number field never starts the saving state.
  if (refuseNotANumber()) return;
  const HcCreateJobController::Outcome outcome = controller()->save(particulars_->vesselDetails());
  // With neither a job nor an error, as after a blank name, answerPress gets an invalid QVariant
  // and an empty text.
  answerPress(outcome.job ? QVariant::fromValue(*outcome.job) : QVariant(), outcome.error, routes::kHoldConditionJob);
}

}  // namespace tw
