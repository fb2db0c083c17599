#pragma once
// Export & Reports, route "/stowage/export" with the job id (an integer): the
// Loading Plan and Stowage Plan rows, each saying what it still needs, the SF
// sweep switch, and the job's saved stowage reports. An export checks the
// report limit, offers the company profile set-up, shows its progress, offers
// the saved file and lists it.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace tw {

class PastExportsList;
class ScreenFrame;
class StowExportController;
class StowListTile;
class LoadStatePages;

class StowExportScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit StowExportScreen(StowExportController* controller = nullptr, QWidget* parent = nullptr);

  StowExportController* controller() const { return controller_; }
  PastExportsList* pastExports() const { return pastExports_; }

  QCoro::Task<> exportDocument(bool loadingPlan);

 private:
  // The export's steps after it began; true when a report was saved.
  QCoro::Task<bool> runExport(bool loadingPlan);
  void takeJob();
  void render();
  void renderRow(StowListTile* row, QLabel* icon, bool ready, const QString& readyIcon, const QString& readyLine,
                 const QString& gapsLine);

  StowExportController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  StowListTile* loadingPlan_;
  QLabel* loadingPlanIcon_;
  QCheckBox* sweep_;
  StowListTile* stowagePlan_;
  QLabel* stowagePlanIcon_;
  QVBoxLayout* pastLayout_;
  PastExportsList* pastExports_ = nullptr;
  int shownRefresh_ = -1;
};

}  // namespace tw
