#pragma once
// New Coil Inspection, route "/coil/new": the job form with its two mode
// cards and the collapsed vessel particulars. "Create Job" stores the job and
// replaces this screen with the new job's card.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tw {
class ParticularsFormSection;
class ProgressCircle;
}  // namespace tw

namespace tw::coil {

class CreateJobController;
class JobFormFields;
class ModeCard;

class CreateJobScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit CreateJobScreen(CreateJobController* controller = nullptr, QWidget* parent = nullptr);

  CreateJobController* controller() const { return controller_; }
  QCoro::Task<> submit();

 private:
  void render();

  CreateJobController* controller_;
  JobFormFields* fields_;
  ModeCard* barcodeCard_;
  ModeCard* dataCard_;
  QLabel* modeError_;
  ParticularsFormSection* particulars_;
  QPushButton* create_;
  ProgressCircle* createCircle_;
};

}  // namespace tw::coil
