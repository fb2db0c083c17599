#include "modules/hold_condition/widgets/hc_edit_job_dialog.h"

#include "core/async/tasks.h"
#include "modules/hold_condition/widgets/hc_edit_job_controller.h"
#include "shared/jobs/widgets/edit_job_dialog.h"
#include "shared/jobs/widgets/job_form_parts.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    addEditJobTitle(this, outer, TextStyle::Title);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("editJobFormWidget"));
    form->setFixedWidth(320);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    header_ = addJobHeaderFields(column, form, controller_, 4, 4);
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
    holds_ = makeHoldCountField(HcEditJobController::kHolds, controller_->holdCount(), form,
                                [c = controller_](int count) { c->setHoldCount(count); });

    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Survey date"), date_, form));
    column->addWidget(date_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Survey Purpose *"), purpose_, form));
    column->addWidget(purpose_);
    column->addSpacing(4);
    column->addWidget(makeFieldLabel(QStringLiteral("Number of holds *"), holds_, form));
    column->addWidget(holds_);
    QScrollArea* scroll = makeEditJobScroll(this, form);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setMinimumWidth(330);
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 440));
    buttons_ = addEditJobBody(this, outer, scroll);
    // The job's name has the keyboard from the moment the dialog shows,
    // before the window system makes it active: letters typed right after
    // the click that opened it follow the name, every one of them.
    focusWhenFirstShown(this, header_.name);

    HcEditJobController* c = controller_;
    connect(purpose_, &QComboBox::currentIndexChanged, c, [c](int index) {
      if (index >= 0) c->setPurpose(HcSurveyPurpose::all()[static_cast<std::size_t>(index)]);
    });
    connect(header_.name, &QLineEdit::returnPressed, header_.vessel, qOverload<>(&QWidget::setFocus));
    connect(header_.vessel, &QLineEdit::returnPressed, header_.port->lineEdit(), qOverload<>(&QWidget::setFocus));
    connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
    connect(buttons_.save, &QPushButton::clicked, this, [this]() { answerEditJobPress(this, controller_->submit()); });
    connect(controller_, &HcEditJobController::changed, this, &HcEditJobDialog::render);
    render();
  }

 private:
  void render() {
    header_.render(*controller_);
    date_->setText(controller_->dateText());
    showEditJobSaving(this, buttons_, controller_->isSaving());
  }

  QCoro::Task<> pickDate() {
    return pickJobDate(this, controller_->date(), controller_->firstPickableDate(), controller_->lastPickableDate(),
                       [c = controller_](QDate day) { c->setDate(day); });
  }

  HcEditJobController* controller_;
  JobHeaderFields header_;
  QPushButton* date_;
  QComboBox* purpose_;
  QComboBox* holds_;
  EditJobButtons buttons_;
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
