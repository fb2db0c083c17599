#include "modules/steel_coil/v2/screens/job_form_fields.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/job_form_controller.h"
#include "shared/jobs/widgets/job_form_parts.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/text_length_limit.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

const std::optional<ProductType> kProductChoices[] = {std::nullopt, ProductType::cr, ProductType::hr,
                                                      ProductType::other};
const SurveyType kSurveyChoices[] = {SurveyType::loading, SurveyType::discharging, SurveyType::preShipment,
                                     SurveyType::transit};

int productIndex(const std::optional<ProductType>& type) {
  for (int i = 0; i < 4; ++i)
    if (kProductChoices[i] == type) return i;
  return 0;
}

int surveyIndex(SurveyType type) {
  for (int i = 0; i < 4; ++i)
    if (kSurveyChoices[i] == type) return i;
  return 1;
}

}  // namespace

JobFormFields::JobFormFields(JobFormController* controller, QWidget* middle, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("jobFormFieldsWidget"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const JobFields fields = controller_->fields();

  header_ = addJobHeaderFields(column, this, controller_, 6);
  column->addSpacing(6);
  date_ = new QPushButton(this);
  date_->setObjectName(QStringLiteral("dateButton"));
  date_->setIcon(Icons::icon(QStringLiteral("calendar_today"), colors().onSurfaceVariant));
  date_->setLayoutDirection(Qt::RightToLeft);
  date_->setMinimumHeight(40);
  date_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid %1; "
                                      "border-radius: 8px; background: transparent; color: %2; }")
                           .arg(colors().outline.name(), colors().onSurface.name()));
  holds_ = makeHoldCountField(JobFormController::kHolds, fields.holdCount, this,
                              [c = controller_](int count) { c->setHoldCount(count); });
  QStringList surveyLabels;
  for (SurveyType type : kSurveyChoices) surveyLabels << type.labelText();
  surveyType_ =
      makeChoiceField(QStringLiteral("surveyTypeComboBox"), surveyLabels, surveyIndex(fields.surveyType), this);
  productType_ = makeChoiceField(QStringLiteral("productTypeComboBox"),
                                 {QStringLiteral("None"), QStringLiteral("CR (Cold Rolled)"),
                                  QStringLiteral("HR (Hot Rolled)"), QStringLiteral("Other")},
                                 productIndex(fields.defaultProductType), this);
  auto* productHelp = new QLabel(
      QStringLiteral("Used as the starting type for new coils, and the fallback when a label can't be read."), this);
  productHelp->setObjectName(QStringLiteral("productTypeHelpLabel"));
  productHelp->setWordWrap(true);
  setTextStyle(productHelp, TextStyle::Small);
  setTextColor(productHelp, colors().onSurfaceVariant);

  otherBox_ = new QWidget(this);
  otherBox_->setObjectName(QStringLiteral("otherTypeWidget"));
  auto* otherColumn = new QVBoxLayout(otherBox_);
  otherColumn->setContentsMargins(0, 4, 0, 0);
  otherColumn->setSpacing(4);
  other_ = makeLineField(QStringLiteral("otherTypeLineEdit"), otherBox_);
  other_->setPlaceholderText(QStringLiteral("e.g. HDG-CGI"));
  other_->setText(fields.defaultProductTypeOther);
  // A key that would not fit is refused; a paste is cut between whole
  // characters (the line edit's own limit would split a flag at the end).
  limitTextLength(other_, JobFormController::kOtherTextLimit);
  otherCounter_ = new QLabel(otherBox_);
  otherCounter_->setObjectName(QStringLiteral("otherTypeCounterLabel"));
  setTextStyle(otherCounter_, TextStyle::Small);
  setTextColor(otherCounter_, colors().onSurfaceVariant);
  otherError_ = makeErrorLine(QStringLiteral("otherTypeErrorLabel"), otherBox_);
  auto* otherFoot = new QHBoxLayout;
  otherFoot->addWidget(otherError_, 1);
  otherFoot->addWidget(otherCounter_, 0, Qt::AlignRight | Qt::AlignTop);
  otherColumn->addWidget(makeFieldLabel(QStringLiteral("Type *"), other_, otherBox_));
  otherColumn->addWidget(other_);
  otherColumn->addLayout(otherFoot);

  const auto labelled = [&](const QString& label, QWidget* field, QWidget* buddy) {
    column->addWidget(makeFieldLabel(label, buddy ? buddy : field, this));
    column->addWidget(field);
  };
  labelled(QStringLiteral("Date"), date_, nullptr);
  column->addSpacing(6);
  labelled(QStringLiteral("Number of holds *"), holds_, nullptr);
  column->addSpacing(6);
  labelled(QStringLiteral("Survey type *"), surveyType_, nullptr);
  column->addSpacing(6);
  if (middle) {
    column->addWidget(middle);
    column->addSpacing(6);
  }
  labelled(QStringLiteral("Default product type"), productType_, nullptr);
  column->addWidget(productHelp);
  column->addWidget(otherBox_);

  connect(other_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A paste cut to the limit comes here first with the kept text.
    if (text != other_->text()) return;
    controller_->setDefaultProductTypeOther(text);
    otherCounter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(JobFormController::kOtherTextLimit));
  });
  connect(surveyType_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < 4) controller_->setSurveyType(kSurveyChoices[index]);
  });
  connect(productType_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < 4) controller_->setDefaultProductType(kProductChoices[index]);
  });
  connect(date_, &QPushButton::clicked, this, [this]() { runAndForget(pickDate()); });
  otherCounter_->setText(QStringLiteral("%1/%2").arg(other_->text().size()).arg(JobFormController::kOtherTextLimit));
  render();
}

QLineEdit* JobFormFields::portEdit() const { return header_.port->lineEdit(); }

void JobFormFields::render() {
  const JobFields fields = controller_->fields();
  date_->setText(JobFormController::dateText(fields.date));
  header_.render(*controller_);
  otherBox_->setVisible(controller_->needsOtherText());
  if (other_->text() != fields.defaultProductTypeOther) other_->setText(fields.defaultProductTypeOther);
  otherError_->setText(controller_->otherTextError());
  otherError_->setVisible(!controller_->otherTextError().isEmpty());
}

QCoro::Task<> JobFormFields::pickDate() {
  return pickJobDate(this, controller_->fields().date, JobFormController::firstPickableDate(),
                     JobFormController::lastPickableDate(), [c = controller_](QDate day) { c->setDate(day); });
}

}  // namespace tw::coil
