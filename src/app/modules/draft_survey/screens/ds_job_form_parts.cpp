#include "modules/draft_survey/screens/ds_job_form_parts.h"

#include "shared/widgets/form_fields.h"
#include "shared/widgets/progress_circle.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tw {

QLabel* makeDsNameErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("nameErrorLabel"));
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, TextStyle::Small);
  setTextColor(label, colors().error);
  label->hide();
  return label;
}

QComboBox* makeDsOperationField(int current, QWidget* parent) {
  return makeChoiceField(QStringLiteral("operationComboBox"), {QStringLiteral("Loading"), QStringLiteral("Discharge")},
                         current, parent);
}

QPushButton* makeDsFormButton(const QString& text, const QString& objectName, ProgressCircle*& circle,
                              QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  setButtonStyle(button, ButtonStyle::Filled);
  button->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; }"));
  button->setFixedHeight(52);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(0, 0, 0, 0);
  circle = new ProgressCircle(20, button);
  circle->setObjectName(objectName.chopped(QStringLiteral("Button").size()) + QStringLiteral("ProgressCircle"));
  circle->hide();
  layout->addWidget(circle, 0, Qt::AlignCenter);
  return button;
}

void showDsFormButtonSaving(QPushButton* button, ProgressCircle* circle, const QString& text, bool saving) {
  button->setText(saving ? QString() : text);
  button->setEnabled(!saving);
  circle->setVisible(saving);
}

}  // namespace tw
