#include "modules/stowage/screens/stow_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/stowage/screens/stow_create_job_controller.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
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
#include <QVBoxLayout>

namespace tw {

StowCreateJobScreen::StowCreateJobScreen(StowCreateJobController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowCreateJobController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowCreateJobScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("New Stowage Plan Job"));
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("stowCreateJob"), {16, 16, 16, 24}, 6);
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
  QStringList holdNumbers;
  for (int n = StowCreateJobController::kMinHolds; n <= StowCreateJobController::kMaxHolds; ++n)
    holdNumbers << QString::number(n);
  holds_ = makeChoiceField(QStringLiteral("holdCountComboBox"), holdNumbers,
                           controller_->holdCount() - StowCreateJobController::kMinHolds, form);
  units_ = makeChoiceField(QStringLiteral("unitSystemComboBox"), {QStringLiteral("cuft"), QStringLiteral("m3")},
                           controller_->unitSystem() == StowUnitSystem::m3 ? 1 : 0, form);
  refNo_ = makeLineField(QStringLiteral("refNoLineEdit"), form);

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
  column->addWidget(makeFieldLabel(QStringLiteral("Number of Holds"), holds_, form));
  column->addWidget(holds_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Capacity Units"), units_, form));
  column->addWidget(units_);
  column->addSpacing(10);
  column->addWidget(makeFieldLabel(QStringLiteral("Ref No"), refNo_, form));
  column->addWidget(refNo_);

  create_ = new QPushButton(QStringLiteral("Create Job"), form);
  create_->setObjectName(QStringLiteral("createJobButton"));
  setButtonStyle(create_, ButtonStyle::Filled);
  create_->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; }"));
  create_->setFixedHeight(52);
  auto* createLayout = new QHBoxLayout(create_);
  createLayout->setContentsMargins(0, 0, 0, 0);
  createCircle_ = new ProgressCircle(20, create_);
  createCircle_->setObjectName(QStringLiteral("createJobProgressCircle"));
  createCircle_->hide();
  createLayout->addWidget(createCircle_, 0, Qt::AlignCenter);
  frame_->pinAction(create_);
  column->addStretch(1);
  new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits(); }, discardChangesQuestion());

  setTabOrder(name_, vessel_);
  setTabOrder(vessel_, port_->lineEdit());
  setTabOrder(port_->lineEdit(), holds_);
  setTabOrder(holds_, units_);
  setTabOrder(units_, refNo_);
  setTabOrder(refNo_, create_);

  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setName(text); });
  connect(vessel_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setVessel(text); });
  connect(port_->lineEdit(), &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_->setPort(text); });
  connect(refNo_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setRefNo(text); });
  connect(holds_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) controller_->setHoldCount(index + StowCreateJobController::kMinHolds);
  });
  connect(units_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) controller_->setUnitSystem(index == 1 ? StowUnitSystem::m3 : StowUnitSystem::cuft);
  });
  for (QLineEdit* edit : {name_, vessel_, refNo_})
    connect(edit, &QLineEdit::returnPressed, this, [this]() { runAndForget(save()); });
  connect(create_, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller_, &StowCreateJobController::changed, this, &StowCreateJobScreen::render);
  render();
}

void StowCreateJobScreen::render() {
  const bool saving = controller_->isSaving();
  nameError_->setText(controller_->nameError());
  nameError_->setVisible(!controller_->nameError().isEmpty());
  create_->setText(saving ? QString() : QStringLiteral("Create Job"));
  create_->setEnabled(!saving);
  createCircle_->setVisible(saving);
}

QCoro::Task<> StowCreateJobScreen::save() {
  QPointer<StowCreateJobScreen> self(this);
  StowCreateJobController* controller = controller_;
  const StowCreateJobController::Outcome outcome = co_await controller->save();
  if (!self) co_return;
  const Route* route = Route::of(this);
  if (!route || !route->isActive()) co_return;
  if (outcome.job) {
    if (Navigator* nav = Navigator::of(this))
      nav->pushReplacementNamed(routes::kStowageJob, QVariant::fromValue(*outcome.job));
  } else if (!outcome.error.isEmpty()) {
    showNotice(this, outcome.error);
  } else if (!controller_->nameError().isEmpty()) {
    name_->setFocus();
  }
}

void StowCreateJobScreen::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw
