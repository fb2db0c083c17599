#pragma once
// The fields of a steel coil job form, drawn over a JobFormController: job
// name, vessel, port, date, number of holds, survey type, an optional part
// of the caller's (the create screen's mode cards), default product type and,
// while Other is chosen, "Type *" with its counter. The create screen and the
// edit dialog both use it.

#include "shared/jobs/widgets/job_form_parts.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw::coil {

class JobFormController;

class JobFormFields : public QWidget {
  Q_OBJECT
 public:
  // middle goes between the survey type and the default product type.
  JobFormFields(JobFormController* controller, QWidget* middle = nullptr, QWidget* parent = nullptr);

  // Shows the controller's values and validator texts.
  void render();
  // Opens the date picker on the form's date; a picked day replaces it.
  QCoro::Task<> pickDate();

  QLineEdit* nameEdit() const { return header_.name; }
  QLineEdit* vesselEdit() const { return header_.vessel; }
  QLineEdit* portEdit() const;
  QPushButton* dateButton() const { return date_; }
  QComboBox* holdsBox() const { return holds_; }
  QComboBox* surveyTypeBox() const { return surveyType_; }
  QComboBox* productTypeBox() const { return productType_; }
  QLineEdit* otherEdit() const { return other_; }

 private:
  JobFormController* controller_;
  JobHeaderFields header_;
  QPushButton* date_;
  QComboBox* holds_;
  QComboBox* surveyType_;
  QComboBox* productType_;
  QWidget* otherBox_;
  QLineEdit* other_;
  QLabel* otherCounter_;
  QLabel* otherError_;
};

}  // namespace tw::coil
