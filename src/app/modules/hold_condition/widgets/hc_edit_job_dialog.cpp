#include "modules/hold_condition/widgets/hc_edit_job_dialog.h"

#include "core/async/tasks.h"
#include "modules/hold_condition/widgets/hc_edit_job_controller.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {
namespace {

class HcEditJobDialog : public KitDialog {
 public:
  explicit HcEditJobDialog(HcEditJobController* controller) : controller_(controller) {
    controller_->setParent(this);
    setObjectName(QStringLiteral("hcEditJobDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Edit job"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    setTextStyle(title, TextStyle::Title);
    outer->addWidget(title);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("editJobFormWidget"));
    form->setFixedWidth(320);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    name_ = makeLineField(QStringLiteral("nameLineEdit"), form);
    name_->setText(controller_->name());
    nameError_ = new QLabel(form);
    nameError_->setObjectName(QStringLiteral("nameErrorLabel"));
    setTextStyle(nameError_, TextStyle::Small);
    setTextColor(nameError_, colors().error);
    nameError_->hide();
    vessel_ = makeLineField(QStringLiteral("vesselLineEdit"), form);
    vessel_->setText(controller_->vessel());
    port_ = new PortField(QString(), form);
    port_->lineEdit()->setMinimumHeight(40);
    port_->lineEdit()->setText(controller_->port());
    date_ = new QPushButton(form);
    date_->setObjectName(QStringLiteral("surveyDateButton"));
    date_->setMinimumHeight(40);
    date_->setLayoutDirection(Qt::RightToLeft);  // the calendar symbol at the field's end
    date_->setIcon(Icons::icon(QStringLiteral("calendar_today"), colors().onSurfaceVariant));
    date_->setStyleSheet(
        QStringLiteral("QPushButton#surveyDateButton { text-align: right; padding: 0 12px; "
                       "border: 1px solid %1; border-radius: 8px; background: %2; color: %3; }")
            .arg(colors().outline.name(), colors().surfaceContainerLowest.name(), colors().onSurface.name()));
    QStringList purposes;
    for (const HcSurveyPurpose& purpose : HcSurveyPurpose::all()) purposes << purpose.labelText();
    purpose_ = makeChoiceField(QStringLiteral("purposeComboBox"), purposes,
                               static_cast<HcSurveyPurpose::Value>(controller_->purpose()), form);
    QStringList counts;
    for (int n = HcEditJobController::kMinHolds; n <= HcEditJobController::kMaxHolds; ++n) counts << QString::number(n);
    holds_ = makeChoiceField(QStringLiteral("holdCountComboBox"), counts,
                             controller_->holdCount() - HcEditJobController::kMinHolds, form);

    column->addWidget(makeFieldLabel(QStringLiteral("Job Name / Reference *"), name_, form));
    column->addWidget(name_);
    column->addWidget(nameError_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Vessel"), vessel_, form));
    column->addWidget(vessel_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Port"), port_->lineEdit(), form));
    column->addWidget(port_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Survey date"), date_, form));
    column->addWidget(date_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Survey Purpose *"), purpose_, form));
    column->addWidget(purpose_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Number of holds *"), holds_, form));
    column->addWidget(holds_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editJobScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(form);
    form->setAutoFillBackground(false);  // setWidget turned it on
    scroll->setMinimumWidth(330);
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 440));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    setButtonStyle(cancel_, ButtonStyle::Text);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    setButtonStyle(save_, ButtonStyle::Filled);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);

    HcEditJobController* c = controller_;
    connect(name_, &QLineEdit::textChanged, c, &HcEditJobController::setName);
    connect(vessel_, &QLineEdit::textChanged, c, &HcEditJobController::setVessel);
    connect(port_->lineEdit(), &QLineEdit::textChanged, c, &HcEditJobController::setPort);
    connect(purpose_, &QComboBox::currentIndexChanged, c, [c](int index) {
      if (index >= 0) c->setPurpose(HcSurveyPurpose::all()[static_cast<std::size_t>(index)]);
    });
    connect(holds_, &QComboBox::currentIndexChanged, c,
            [c](int index) { c->setHoldCount(index + HcEditJobController::kMinHolds); });
    connect(name_, &QLineEdit::returnPressed, vessel_, qOverload<>(&QWidget::setFocus));
    connect(vessel_, &QLineEdit::returnPressed, port_->lineEdit(), qOverload<>(&QWidget::setFocus));
    connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
    connect(cancel_, &QPushButton::clicked, this, [this]() { finishWith(false); });
    connect(save_, &QPushButton::clicked, this, &HcEditJobDialog::submit);
    connect(controller_, &HcEditJobController::changed, this, &HcEditJobDialog::render);
    render();
  }

 private:
  void render() {
    const HcEditJobController& c = *controller_;
    nameError_->setText(c.nameError());
    nameError_->setVisible(!c.nameError().isEmpty());
    date_->setText(c.dateText());
    save_->setEnabled(!c.isSaving());
    cancel_->setEnabled(!c.isSaving());
    setDismissible(!c.isSaving());
  }

  void submit() {
    const HcEditJobController::Outcome outcome = controller_->submit();
    if (outcome.saved) {
      finishWith(true);
    } else if (!outcome.error.isEmpty()) {
      hideNotice(this);
      showNotice(this, outcome.error);
    }
  }

  QCoro::Task<> pickDate() {
    QPointer<HcEditJobDialog> self(this);
    QCoro::Task<std::optional<QDate>> picking =
        tw::pickDate(this, controller_->date(), controller_->firstPickableDate(), controller_->lastPickableDate());
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day) co_return;
    controller_->setDate(*day);
  }

  HcEditJobController* controller_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLineEdit* vessel_;
  PortField* port_;
  QPushButton* date_;
  QComboBox* purpose_;
  QComboBox* holds_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace

QCoro::Task<bool> showHcEditJobDialog(const QWidget* context, HcJob job, HcEditJobController* controller) {
  HcEditJobController* c = controller ? controller : new HcEditJobController(job);
  auto* dialog = new HcEditJobDialog(c);
  DialogBuilder builder = [dialog](const RouteContext&) { return dialog; };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  const QVariant answer = co_await std::move(shown);
  co_return answer.toBool();
}

}  // namespace tw
