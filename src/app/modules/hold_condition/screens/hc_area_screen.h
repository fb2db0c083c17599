#pragma once
// An inspection area, route "/hold-condition/area" with the HcArea as
// argument: its grade and notes, the "General Photos" bucket, and its
// findings ("issues"), each opened, added or deleted from here. It reloads
// whenever a page, dialog or sheet above it closes.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class LoadStatePages;

class HcAreaController;
class JobListTile;
class ScreenFrame;

class HcAreaScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcAreaScreen(HcAreaController* controller = nullptr, QWidget* parent = nullptr);

  HcAreaController* controller() const { return controller_; }

  QCoro::Task<> addIssue();
  void openFinding(long long findingId);
  void openPhotos();
  QCoro::Task<> editGradeAndNotes();
  QCoro::Task<> deleteFinding(long long findingId);

 private:
  void takeArgument();
  void render();
  void renderFindings();

  HcAreaController* controller_;
  ScreenFrame* frame_;
  QToolButton* gradeAction_;
  LoadStatePages* pages_;
  QWidget* summary_;
  QLabel* gradeLine_;
  QLabel* notes_;
  JobListTile* photosTile_;
  QLabel* photoCount_;
  QLabel* issuesHeading_;
  QPushButton* addIssue_;
  QWidget* findingsHost_;
  QVBoxLayout* findingsLayout_;
};

}  // namespace tw
