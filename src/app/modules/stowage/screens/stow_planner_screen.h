#pragma once
// Planner, route "/stowage/planner" with the job id as argument: the PLAN
// dataset's diagram, the contract check, the plan fill per hold, the maximum
// cargo at an assumed stowage factor, a sweep over a range of factors, and
// the seeding of the final dataset from the plan. Every card follows the
// four fields as they are typed.

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class LoadStatePages;
class ScreenFrame;
class StowageDiagram;
class StowPlannerController;

class StowPlannerScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowPlannerScreen(StowPlannerController* controller = nullptr, QWidget* parent = nullptr);

  StowPlannerController* controller() const { return controller_; }

  QCoro::Task<> reload();
  QCoro::Task<> seedFinalFromPlan();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void takeJob();
  void takeFocusAway();
  void render();

  StowPlannerController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_ = nullptr;
  int fieldsGeneration_ = 0;
  QFrame* diagramCard_;
  StowageDiagram* diagram_;
  QLabel* planned_;
  QLabel* contractPrompt_;
  QLabel* contract_;
  QLabel* delta_;
  QLabel* chip_;
  QWidget* fillLines_;
  QLabel* noHolds_;
  std::array<QLineEdit*, 4> fields_{};
  std::array<QLabel*, 4> fieldLabels_{};
  QLabel* maxPrompt_;
  QWidget* maxLines_;
  QLabel* sweepPrompt_;
  QWidget* sweepLines_;
  QLabel* sweepCut_;
  QLabel* firstSeeded_;
  QPushButton* seed_;
};

}  // namespace tw
