#include "modules/draft_survey/screens/ds_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_create_job_controller.h"
#include "modules/draft_survey/screens/ds_job_form_parts.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

using Controller = DsCreateJobController;

DsCreateJobScreen::DsCreateJobScreen(DsCreateJobController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsCreateJobController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsCreateJobScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("New Draft Survey Job"));
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("dsCreateJob"), {16, 16, 16, 24}, 6);
  QWidget* form = column->parentWidget();

  name_ = makeLineField(QStringLiteral("nameLineEdit"), form);
  nameError_ = makeDsNameErrorLabel(form);
  vessel_ = makeLineField(QStringLiteral("vesselLineEdit"), form);
  // The field's own label stays empty so "Port" is drawn like the other labels.
  port_ = new PortField(QString(), form);
  port_->lineEdit()->setMinimumHeight(40);
  operation_ = makeDsOperationField(0, form);
  client_ = makeLineField(QStringLiteral("clientLineEdit"), form);
  ourRef_ = makeLineField(QStringLiteral("ourRefLineEdit"), form);
  cargo_ = makeLineField(QStringLiteral("cargoLineEdit"), form);

  const auto addField = [&](const QString& label, QWidget* buddy, QWidget* field) {
    column->addWidget(makeFieldLabel(label, buddy, form));
    column->addWidget(field);
  };
  addField(QStringLiteral("Job Name / Reference *"), name_, name_);
  column->addWidget(nameError_);
  column->addSpacing(6);
  for (const auto& [label, field] : {std::pair<QString, QWidget*>{QStringLiteral("Vessel"), vessel_},
                                     {QStringLiteral("Port"), port_},
                                     {QStringLiteral("Operation"), operation_},
                                     {QStringLiteral("Client"), client_},
                                     {QStringLiteral("Our Ref"), ourRef_},
                                     {QStringLiteral("Cargo"), cargo_}}) {
    addField(label, field == port_ ? static_cast<QWidget*>(port_->lineEdit()) : field, field);
    column->addSpacing(10);
  }

  standardTankSet_ = new QCheckBox(QStringLiteral("Start with standard tank set"), form);
  standardTankSet_->setObjectName(QStringLiteral("standardTankSetCheckBox"));
  auto* explanation = new QLabel(QStringLiteral("Forepeak, Deeptank, DB 1-5 P/S, Topside 1-5 P/S, Aftpeak, Fresh Water "
                                                "P/S - names editable, unused tanks are ignored"),
                                 form);
  explanation->setObjectName(QStringLiteral("standardTankSetLabel"));
  explanation->setWordWrap(true);
  setTextStyle(explanation, TextStyle::Small);
  setTextColor(explanation, colors().onSurfaceVariant);
  explanation->setContentsMargins(26, 0, 0, 0);
  column->addWidget(standardTankSet_);
  column->addWidget(explanation);

  create_ = makeDsFormButton(QStringLiteral("Create Job"), QStringLiteral("createJobButton"), createCircle_, form);
  frame_->pinAction(create_);
  column->addStretch(1);
  new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits(); }, discardChangesQuestion());

  setTabOrder(name_, vessel_);
  setTabOrder(vessel_, port_->lineEdit());
  setTabOrder(port_->lineEdit(), operation_);
  setTabOrder(operation_, client_);
  setTabOrder(client_, ourRef_);
  setTabOrder(ourRef_, cargo_);
  setTabOrder(cargo_, standardTankSet_);
  setTabOrder(standardTankSet_, create_);

  const std::pair<QLineEdit*, Controller::TextField> texts[] = {
      {name_, Controller::Name},     {vessel_, Controller::Vessel}, {port_->lineEdit(), Controller::Port},
      {client_, Controller::Client}, {ourRef_, Controller::OurRef}, {cargo_, Controller::Cargo}};
  for (const auto& [edit, field] : texts) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, f = field](const QString& text) { controller_->setText(f, text); });
  }
  for (QLineEdit* edit : {name_, vessel_, client_, ourRef_, cargo_})
    connect(edit, &QLineEdit::returnPressed, this, [this]() { runAndForget(save()); });
  connect(operation_, &QComboBox::currentIndexChanged, this,
          [this](int index) { controller_->setOperation(index == 1 ? DsOperation::discharge : DsOperation::loading); });
  connect(standardTankSet_, &QCheckBox::toggled, this, [this](bool on) { controller_->setStandardTankSet(on); });
  connect(create_, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller_, &Controller::changed, this, &DsCreateJobScreen::render);
  connect(controller_, &Controller::failed, this, [this](const QString& notice) {
    hideNotice(this);
    showNotice(this, notice);
  });
  render();
}

void DsCreateJobScreen::render() {
  const bool saving = controller_->isSaving();
  nameError_->setText(controller_->nameError());
  nameError_->setVisible(!controller_->nameError().isEmpty());
  standardTankSet_->setEnabled(!saving);
  showDsFormButtonSaving(create_, createCircle_, QStringLiteral("Create Job"), saving);
}

QCoro::Task<> DsCreateJobScreen::save() {
  QPointer<DsCreateJobScreen> self(this);
  QCoro::Task<std::optional<DsJob>> saving = controller_->save();
  const std::optional<DsJob> job = co_await std::move(saving);
  if (!self) co_return;
  const Route* route = Route::of(this);
  if (!route || !route->isActive()) co_return;
  if (job) {
    // The form answers whoever opened it with the new job, so the opener
    // follows the card as it follows one it opened itself.
    if (Navigator* nav = Navigator::of(this))
      nav->pushReplacementNamed(routes::kDraftSurveyJob, QVariant::fromValue(*job), QVariant::fromValue(*job));
  } else if (!controller_->nameError().isEmpty()) {
    name_->setFocus();
  }
}

void DsCreateJobScreen::mousePressEvent(QMouseEvent* event) {
  // A click outside the fields ends the typing.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw
