#include "modules/draft_survey/screens/ds_edit_job_screen.h"

#include "core/async/tasks.h"
#include "modules/draft_survey/screens/ds_edit_job_controller.h"
#include "modules/draft_survey/screens/ds_job_form_parts.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

DsEditJobScreen::DsEditJobScreen(const DsJob& job, DsEditJobController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsEditJobController(job)) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsEditJobScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Edit Job"));
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("dsEditJob"), {16, 16, 16, 24}, 6);
  QWidget* form = column->parentWidget();

  name_ = makeLineField(QStringLiteral("nameLineEdit"), form);
  name_->setText(controller_->name());
  nameError_ = makeDsNameErrorLabel(form);
  vessel_ = makeLineField(QStringLiteral("vesselLineEdit"), form);
  vessel_->setText(controller_->vessel());
  port_ = new PortField(QString(), form);
  port_->lineEdit()->setMinimumHeight(40);
  port_->setText(controller_->port());
  date_ = new QPushButton(Icons::icon(QStringLiteral("calendar_today"), colors().primary), QString(), form);
  date_->setObjectName(QStringLiteral("surveyDateButton"));
  setButtonStyle(date_, ButtonStyle::Outlined);
  date_->setMinimumHeight(44);
  operation_ = makeDsOperationField(controller_->operation() == DsOperation::discharge ? 1 : 0, form);

  column->addWidget(makeFieldLabel(QStringLiteral("Job Name / Reference *"), name_, form));
  column->addWidget(name_);
  column->addWidget(nameError_);
  column->addSpacing(6);
  column->addWidget(makeFieldLabel(QStringLiteral("Vessel"), vessel_, form));
  column->addWidget(vessel_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Port"), port_->lineEdit(), form));
  column->addWidget(port_);
  column->addSpacing(16);
  column->addWidget(date_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Operation"), operation_, form));
  column->addWidget(operation_);
  save_ = makeDsFormButton(QStringLiteral("Save"), QStringLiteral("saveButton"), saveCircle_, form);
  frame_->pinAction(save_);
  column->addStretch(1);

  setTabOrder(name_, vessel_);
  setTabOrder(vessel_, port_->lineEdit());
  setTabOrder(port_->lineEdit(), date_);
  setTabOrder(date_, operation_);
  setTabOrder(operation_, save_);

  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setName(text); });
  connect(vessel_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setVessel(text); });
  connect(port_->lineEdit(), &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_->setPort(text); });
  for (QLineEdit* edit : {name_, vessel_})
    connect(edit, &QLineEdit::returnPressed, this, [this]() { runAndForget(save()); });
  connect(operation_, &QComboBox::currentIndexChanged, this,
          [this](int index) { controller_->setOperation(index == 1 ? DsOperation::discharge : DsOperation::loading); });
  connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller_, &DsEditJobController::changed, this, &DsEditJobScreen::render);
  connect(controller_, &DsEditJobController::failed, this, [this](const QString& notice) {
    hideNotice(this);
    showNotice(this, notice);
  });
  render();
}

void DsEditJobScreen::render() {
  const bool saving = controller_->isSaving();
  nameError_->setText(controller_->nameError());
  nameError_->setVisible(!controller_->nameError().isEmpty());
  date_->setText(controller_->dateButtonText());
  date_->setEnabled(!saving);
  showDsFormButtonSaving(save_, saveCircle_, QStringLiteral("Save"), saving);
}

QCoro::Task<> DsEditJobScreen::pickDate() {
  QPointer<DsEditJobScreen> self(this);
  QCoro::Task<std::optional<QDate>> picking = tw::pickDate(
      this, controller_->date(), DsEditJobController::firstPickableDate(), controller_->lastPickableDate());
  const std::optional<QDate> day = co_await std::move(picking);
  if (!self || !day) co_return;
  controller_->setDate(*day);
}

QCoro::Task<> DsEditJobScreen::save() {
  QPointer<DsEditJobScreen> self(this);
  QCoro::Task<bool> saving = controller_->save();
  const bool saved = co_await std::move(saving);
  if (!self) co_return;
  Route* route = Route::of(this);
  if (!route || !route->isActive()) co_return;
  if (saved) {
    route->close(QVariant(true));
  } else if (!controller_->nameError().isEmpty()) {
    name_->setFocus();
  }
}

void DsEditJobScreen::mousePressEvent(QMouseEvent* event) {
  // A click outside the fields ends the typing.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw
