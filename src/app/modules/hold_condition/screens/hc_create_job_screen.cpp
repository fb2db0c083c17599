#include "modules/hold_condition/screens/hc_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/hold_condition/screens/hc_create_job_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/particulars_form_section.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

HcCreateJobScreen::HcCreateJobScreen(HcCreateJobController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcCreateJobController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcCreateJobScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("New Hold Condition Job"));
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("hcCreateJob"), {16, 16, 16, 24}, 6);
  QWidget* form = column->parentWidget();

  name_ = makeLineField(QStringLiteral("nameLineEdit"), form);
  nameError_ = new QLabel(form);
  nameError_->setObjectName(QStringLiteral("nameErrorLabel"));
  nameError_->setTextFormat(Qt::PlainText);
  setTextStyle(nameError_, TextStyle::Small);
  setTextColor(nameError_, colors().error);
  vessel_ = makeLineField(QStringLiteral("vesselLineEdit"), form);
  // The field's own label stays empty so "Port" is drawn like the other labels.
  port_ = new PortField(QString(), form);
  port_->lineEdit()->setMinimumHeight(40);

  date_ = new QPushButton(Icons::icon(QStringLiteral("calendar_today"), colors().primary), QString(), form);
  date_->setObjectName(QStringLiteral("surveyDateButton"));
  setButtonStyle(date_, ButtonStyle::Outlined);
  date_->setMinimumHeight(44);

  QStringList purposes;
  for (const HcSurveyPurpose& purpose : HcSurveyPurpose::all()) purposes << purpose.labelText();
  purpose_ = makeChoiceField(QStringLiteral("purposeComboBox"), purposes,
                             static_cast<HcSurveyPurpose::Value>(controller_->purpose()), form);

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

  column->addWidget(makeFieldLabel(QStringLiteral("Job Name / Reference *"), name_, form));
  column->addWidget(name_);
  column->addWidget(nameError_);
  column->addSpacing(6);
  column->addWidget(makeFieldLabel(QStringLiteral("Vessel"), vessel_, form));
  column->addWidget(vessel_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Port"), port_->lineEdit(), form));
  column->addWidget(port_);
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

  create_ = new QPushButton(form);
  create_->setObjectName(QStringLiteral("createJobButton"));
  setButtonStyle(create_, ButtonStyle::Filled);
  create_->setFixedHeight(52);
  auto* createLayout = new QHBoxLayout(create_);
  createLayout->setContentsMargins(0, 0, 0, 0);
  createCircle_ = new ProgressCircle(20, create_);
  createCircle_->setObjectName(QStringLiteral("createJobProgressCircle"));
  createCircle_->setColor(colors().onPrimary);
  createCircle_->hide();
  createLayout->addWidget(createCircle_, 0, Qt::AlignCenter);
  frame_->pinAction(create_);
  column->addStretch(1);
  new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits() || particulars_->vesselDetails().has_value(); },
      discardChangesQuestion());

  setTabOrder(name_, vessel_);
  setTabOrder(vessel_, port_->lineEdit());
  setTabOrder(port_->lineEdit(), date_);
  setTabOrder(date_, purpose_);
  setTabOrder(purpose_, minus_);
  setTabOrder(minus_, plus_);
  setTabOrder(plus_, particulars_->toggleButton());

  HcCreateJobController* c = controller_;
  connect(name_, &QLineEdit::textChanged, c, &HcCreateJobController::setName);
  connect(vessel_, &QLineEdit::textChanged, c, &HcCreateJobController::setVessel);
  connect(port_->lineEdit(), &QLineEdit::textChanged, c, &HcCreateJobController::setPort);
  connect(purpose_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setPurpose(HcSurveyPurpose::all()[static_cast<std::size_t>(index)]);
  });
  connect(minus_, &QToolButton::clicked, c, &HcCreateJobController::decrementHolds);
  connect(plus_, &QToolButton::clicked, c, &HcCreateJobController::incrementHolds);
  connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
  for (QLineEdit* edit : {name_, vessel_}) connect(edit, &QLineEdit::returnPressed, this, &HcCreateJobScreen::save);
  connect(create_, &QPushButton::clicked, this, &HcCreateJobScreen::save);
  connect(controller_, &HcCreateJobController::changed, this, &HcCreateJobScreen::render);
  render();
}

void HcCreateJobScreen::render() {
  const HcCreateJobController& c = *controller_;
  const bool saving = c.isSaving();
  nameError_->setText(c.nameError());
  nameError_->setVisible(!c.nameError().isEmpty());
  date_->setText(c.dateButtonText());
  date_->setEnabled(!saving);
  holds_->setText(QString::number(c.holdCount()));
  minus_->setEnabled(c.canDecrementHolds());
  plus_->setEnabled(c.canIncrementHolds());
  create_->setText(saving ? QString() : QStringLiteral("Create Job"));
  create_->setEnabled(!saving);
  createCircle_->setVisible(saving);
}

QCoro::Task<> HcCreateJobScreen::pickDate() {
  if (controller_->isSaving()) co_return;
  QPointer<HcCreateJobScreen> self(this);
  QCoro::Task<std::optional<QDate>> picking =
      tw::pickDate(this, controller_->date(), controller_->firstPickableDate(), controller_->lastPickableDate());
  const std::optional<QDate> day = co_await std::move(picking);
  if (!self || !day) co_return;
  controller_->setDate(*day);
}

void HcCreateJobScreen::save() {
  const HcCreateJobController::Outcome outcome = controller_->save(particulars_->vesselDetails());
  const Route* route = Route::of(this);
  if (!route || !route->isActive()) return;
  if (outcome.job) {
    if (Navigator* nav = Navigator::of(this))
      nav->pushReplacementNamed(routes::kHoldConditionJob, QVariant::fromValue(*outcome.job));
  } else if (!outcome.error.isEmpty()) {
    hideNotice(this);
    showNotice(this, outcome.error);
  } else if (!controller_->nameError().isEmpty()) {
    name_->setFocus();
  }
}

void HcCreateJobScreen::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw
