/*
 * Builds the shared pieces of the job forms and ties them to their form. Header edits go straight
 * to the controller's setters, while errors and the saving state come back only when the form
 * calls render and showJobFormActionSaving. The hold count and date pieces know no controller:
 * they hand the chosen value to the take function they were given.
 */
#include "shared/jobs/widgets/job_form_parts.h"

#include "shared/jobs/job_form_controller.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

// A hidden label takes no room in a Qt layout, so the fields below move down only while there is
// an error to show.
void JobHeaderFields::render(const JobFormController& controller) const {
  nameError->setText(controller.nameError());
  nameError->setVisible(!controller.nameError().isEmpty());
}

JobHeaderFields addJobHeaderFields(QVBoxLayout* column, QWidget* parent, JobFormController* controller, int vesselGap,
                                   int nameGap) {
  JobHeaderFields fields{};
  fields.name = makeLineField(QStringLiteral("nameLineEdit"), parent);
  fields.name->setText(controller->name());
  fields.nameError = makeErrorLine(QStringLiteral("nameErrorLabel"), parent);
  fields.vessel = makeLineField(QStringLiteral("vesselLineEdit"), parent);
  fields.vessel->setText(controller->vessel());
  // The field's own label stays empty so "Port" is drawn like the other labels.
  fields.port = new PortField(QString(), parent);
  fields.port->lineEdit()->setMinimumHeight(40);
  fields.port->setText(controller->port());

  column->addWidget(makeFieldLabel(QStringLiteral("Job Name / Reference *"), fields.name, parent));
  column->addWidget(fields.name);
  column->addWidget(fields.nameError);
  column->addSpacing(nameGap);
  column->addWidget(makeFieldLabel(QStringLiteral("Vessel"), fields.vessel, parent));
  column->addWidget(fields.vessel);
  column->addSpacing(vesselGap);
  column->addWidget(makeFieldLabel(QStringLiteral("Port"), fields.port->lineEdit(), parent));
  column->addWidget(fields.port);

  // Connected after the opening texts were set, so filling the fields does not send the controller
  // its own texts back. From here on each change of text reaches it, typed or set by the program.
  QObject::connect(fields.name, &QLineEdit::textChanged, controller, &JobFormController::setName);
  QObject::connect(fields.vessel, &QLineEdit::textChanged, controller, &JobFormController::setVessel);
  QObject::connect(fields.port->lineEdit(), &QLineEdit::textChanged, controller, &JobFormController::setPort);
  return fields;
}

QPushButton* makeJobFormAction(const QString& text, const QString& objectName, ProgressCircle*& circle, QWidget* parent,
                               const JobFormActionLook& look) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  setButtonStyle(button, ButtonStyle::Filled);
  if (look.styleSheetMinimumHeight) button->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; }"));
  button->setFixedHeight(52);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(0, 0, 0, 0);
  circle = new ProgressCircle(20, button);
  // objectName has to end in "Button": its last six characters are cut without a look at what they
  // are, so "saveJob" would give "sProgressCircle".
  circle->setObjectName(objectName.chopped(QStringLiteral("Button").size()) + QStringLiteral("ProgressCircle"));
  if (look.circleColor) circle->setColor(*look.circleColor);
  circle->hide();
  layout->addWidget(circle, 0, Qt::AlignCenter);
  return button;
}

// The text is emptied because the circle sits in the middle of the same button. The button does
// not keep its text, so the caller passes it each time to have it back after the save.
void showJobFormActionSaving(QPushButton* button, ProgressCircle* circle, const QString& text, bool saving) {
  button->setText(saving ? QString() : text);
  button->setEnabled(!saving);
  circle->setVisible(saving);
}

QComboBox* makeHoldCountField(const HoldCountRange& range, int count, QWidget* parent, std::function<void(int)> take) {
  // The list starts at the range's first number, so the index is the distance from it: in a range
  // from 1, a count of 4 is index 3. count should lie within the range, as it is not clamped here.
  QComboBox* box = makeChoiceField(QStringLiteral("holdCountComboBox"), range.choices(), count - range.first, parent);
  // Connected after the opening choice is made, so that choice does not reach take. first is
  // copied because range may be gone when the user chooses. Index 3 in a range from 1 gives 4
  // again, and the index -1 of an empty choice is dropped.
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [first = range.first, take](int index) {
    if (index >= 0) take(index + first);
  });
  return box;
}

QPushButton* makeSurveyDateButton(QWidget* parent) {
  auto* button = new QPushButton(Icons::icon(QStringLiteral("calendar_today"), colors().primary), QString(), parent);
  button->setObjectName(QStringLiteral("surveyDateButton"));
  setButtonStyle(button, ButtonStyle::Outlined);
  button->setMinimumHeight(44);
  return button;
}

// take is held by value, so it lives in the coroutine until the picker is answered, even after the
// caller has returned.
QCoro::Task<> pickJobDate(QWidget* owner, QDate current, QDate first, QDate last, std::function<void(QDate)> take) {
  QPointer<QWidget> self(owner);
  QCoro::Task<std::optional<QDate>> picking = pickDate(owner, current, first, last);
  const std::optional<QDate> day = co_await std::move(picking);
  // No day means the picker was left without a choice, and the form's date stays as it was. self
  // is tested first because take may touch an owner that was destroyed while the picker was open.
  if (!self || !day) co_return;
  take(*day);
}

}  // namespace tw
