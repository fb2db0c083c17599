#pragma once
// Stowage Job, route "/stowage/job" with the StowJob as argument: the job's
// summary with its counts, the tiles to its setup, planner, distribution and
// export screens, and the button that completes or reopens it. It reloads
// whenever a page, dialog or sheet above it closes.

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tw {

class LoadStatePages;
class ScreenFrame;
class StowJobCardController;

class StowJobCardScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowJobCardScreen(StowJobCardController* controller = nullptr, QWidget* parent = nullptr);

  StowJobCardController* controller() const { return controller_; }

  QCoro::Task<> reload();
  QCoro::Task<> toggleComplete();

 private:
  void takeJob();
  void open(const QString& route);
  void render();

  StowJobCardController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_ = nullptr;
  QLabel* vessel_;
  QLabel* placeAndDate_;
  QLabel* statusChip_;
  QList<QLabel*> countChips_;
  QPushButton* toggle_;
};

}  // namespace tw
