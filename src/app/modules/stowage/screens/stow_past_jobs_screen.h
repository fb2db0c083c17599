#pragma once
// Past Jobs, route "/stowage/past-jobs": the completed stowage jobs, most
// recently completed first. A job opens on its card; the list is read again
// once the card closes. A long press offers the export only.

#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tw {

class ScreenFrame;
class StowHomeController;
class LoadStatePages;

class StowPastJobsScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowPastJobsScreen(StowHomeController* controller = nullptr, QWidget* parent = nullptr);

  StowHomeController* controller() const { return controller_; }

  QCoro::Task<> reload();
  QCoro::Task<> openJob(StowJob job);
  QCoro::Task<> showJobActions(StowJob job);

 private:
  void render();

  StowHomeController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};

}  // namespace tw
