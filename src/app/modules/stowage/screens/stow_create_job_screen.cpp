#include "modules/stowage/screens/stow_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/stowage/screens/stow_create_job_controller.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "shared/widgets/form_fields.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

StowCreateJobScreen::StowCreateJobScreen(StowCreateJobController* given, QWidget* parent)
    : JobFormScreenOver(given ? given : new StowCreateJobController,
                        {QStringLiteral("stowCreateJob"), QStringLiteral("New Stowage Plan Job")}, parent) {
  QWidget* form = this->form();
  holds_ = makeHoldCountField(StowCreateJobController::kHolds, controller()->holdCount(), form,
                              [this](int count) { controller()->setHoldCount(count); });
  units_ = makeChoiceField(QStringLiteral("unitSystemComboBox"), {QStringLiteral("cuft"), QStringLiteral("m3")},
                           controller()->unitSystem() == StowUnitSystem::m3 ? 1 : 0, form);
  refNo_ = makeLineField(QStringLiteral("refNoLineEdit"), form);

  QVBoxLayout* column = this->column();
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Number of Holds"), holds_, form));
  column->addWidget(holds_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Capacity Units"), units_, form));
  column->addWidget(units_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Ref No"), refNo_, form));
  column->addWidget(refNo_);
  QPushButton* create = pinAction(QStringLiteral("Create Job"), QStringLiteral("createJobButton"));
  guardLeaving([this]() { return controller()->hasUnsavedEdits(); });

  const JobHeaderFields& fields = header();
  setTabOrderAfterHeader({holds_, units_, refNo_, create});

  connect(refNo_, &QLineEdit::textChanged, this, [this](const QString& text) { controller()->setRefNo(text); });
  connect(units_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) controller()->setUnitSystem(index == 1 ? StowUnitSystem::m3 : StowUnitSystem::cuft);
  });
  pressOnReturn({fields.name, fields.vessel, refNo_}, [this]() { runAndForget(save()); });
  connect(create, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller(), &StowCreateJobController::changed, this, &StowCreateJobScreen::renderForm);
  renderForm();
}

QCoro::Task<> StowCreateJobScreen::save() {
  QPointer<StowCreateJobScreen> self(this);
  QCoro::Task<StowCreateJobController::Outcome> saving = controller()->save();
  const StowCreateJobController::Outcome outcome = co_await std::move(saving);
  if (!self) co_return;
  answerPress(outcome.job ? QVariant::fromValue(*outcome.job) : QVariant(), outcome.error, routes::kStowageJob);
}

}  // namespace tw
