#pragma once
// A hold condition job's card, route "/hold-condition/job" with the HcJob as
// argument: the summary, vessel photos, particulars, inspection areas,
// recommendations, and completing or reactivating the job. It reloads
// whenever a page, dialog or sheet above it closes.

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class ElidedTextLabel;
class LoadStatePages;

class HcJobCardController;
class JobListTile;
class ScreenFrame;

class HcJobCardScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcJobCardScreen(HcJobCardController* controller = nullptr, QWidget* parent = nullptr);

  HcJobCardController* controller() const { return controller_; }

  QCoro::Task<> addArea();
  QCoro::Task<std::optional<int>> pickHoldNumber();
  QCoro::Task<> deleteArea(long long areaId);
  QCoro::Task<> editJob();
  QCoro::Task<> toggleComplete();
  QCoro::Task<> exportReport();
  QCoro::Task<> showCapReached();
  QCoro::Task<> showPastReports();
  void openArea(long long areaId);
  void openVesselPhotos();
  void openParticulars();
  void openRecommendations();

 private:
  void takeArgument();
  void render();
  void renderParticulars();
  void renderAreas();
  void notify(const QString& text);
  // True once an account is signed in (after the sign-in screen, when asked)
  // and the card is still open.
  QCoro::Task<bool> signedIn();

  HcJobCardController* controller_;
  ScreenFrame* frame_;
  QToolButton* editAction_;
  LoadStatePages* pages_;
  ElidedTextLabel* vesselLine_;
  QLabel* completedBadge_;
  ElidedTextLabel* vessel_;
  QWidget* vesselRow_;
  ElidedTextLabel* port_;
  QWidget* portRow_;
  QLabel* date_;
  QLabel* purpose_;
  JobListTile* vesselPhotos_;
  QWidget* particularsHost_;
  QLabel* areasHeading_;
  QPushButton* addArea_;
  QWidget* areasHost_;
  QVBoxLayout* areasLayout_;
  QLabel* recommendationCount_;
  QPushButton* toggle_;
};

}  // namespace tw
