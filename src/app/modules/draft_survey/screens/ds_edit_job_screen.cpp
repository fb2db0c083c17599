/*
 * Lays the survey date and operation below the shared job header fields and binds them to the
 * controller. Edits go straight to the controller; its changed() signal brings them back through
 * render(), and its failed() signal becomes a notice. Save runs as a coroutine that closes the
 * route with true once the fields are stored, and otherwise leaves the form open.
 */
#include "modules/draft_survey/screens/ds_edit_job_screen.h"

#include "core/async/tasks.h"
#include "modules/draft_survey/screens/ds_edit_job_controller.h"
#include "modules/draft_survey/screens/ds_job_form_parts.h"
#include "shared/widgets/form_fields.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

DsEditJobScreen::DsEditJobScreen(const DsJob& job, DsEditJobController* given, QWidget* parent)
    : JobFormScreenOver(given ? given : new DsEditJobController(job),
                        {QStringLiteral("dsEditJob"), QStringLiteral("Edit Job")}, parent) {
  QVBoxLayout* column = this->column();
  QWidget* form = this->form();
  date_ = makeSurveyDateButton(form);
  // Index 0 is loading and 1 is discharge, the same mapping the index handler below uses; change
  // both together. The index is set before that handler is connected, so opening the form edits
  // nothing.
  operation_ = makeDsOperationField(controller()->operation() == DsOperation::discharge ? 1 : 0, form);
  column->addSpacing(16);
  column->addWidget(date_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Operation"), operation_, form));
  column->addWidget(operation_);
  QPushButton* saveButton = pinAction(QStringLiteral("Save"), QStringLiteral("saveButton"));

  const JobHeaderFields& fields = header();
  setTabOrderAfterHeader({date_, operation_, saveButton});

  pressOnReturn({fields.name, fields.vessel}, [this]() { runAndForget(save()); });
  // Back, Escape and closing the window over typed values ask first.
  guardLeaving([this]() { return controller()->hasUnsavedEdits(); });
  connect(operation_, &QComboBox::currentIndexChanged, this, [this](int index) {
    controller()->setOperation(index == 1 ? DsOperation::discharge : DsOperation::loading);
  });
  connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
  connect(saveButton, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller(), &DsEditJobController::changed, this, &DsEditJobScreen::render);
  connect(controller(), &DsEditJobController::failed, this, [this](const QString& notice) {
    hideNotice(this);
    showNotice(this, notice);
  });
  // Shows the initial values, since changed() only reports later ones.
  render();
}

void DsEditJobScreen::render() {
  renderForm();
  date_->setText(controller()->dateButtonText());
  date_->setEnabled(!controller()->isSaving());
}

QCoro::Task<> DsEditJobScreen::pickDate() {
  return pickJobDate(this, controller()->date(), DsEditJobController::firstPickableDate(),
                     controller()->lastPickableDate(), [c = controller()](QDate day) { c->setDate(day); });
}

QCoro::Task<> DsEditJobScreen::save() {
  QPointer<DsEditJobScreen> self(this);
  QCoro::Task<bool> saving = controller()->save();
  const bool saved = co_await std::move(saving);
  // The form may have been destroyed, or its route may no longer be the active one, by the time
  // the write ends; then nothing is closed and no focus moves.
  if (!self) co_return;
  Route* route = Route::of(this);
  if (!route || !route->isActive()) co_return;
  if (saved) {
    route->close(QVariant(true));
  } else {
    // False covers a refused name, a save already under way and a failed write alike.
    focusRefusedName();
  }
}

}  // namespace tw
