#pragma once
// Distribution, route "/stowage/grid" with the job id as argument: the PLAN
// or FINAL tonnage of every hold and grade, written as it is typed, with the
// totals, the diagram and, in FINAL, the transit drafts. Hold cards and entry
// rows are kept by id across refreshes: a row's field is filled once when the
// row is made and never written again, so typing is never disturbed.

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

class LoadStatePages;
class ScreenFrame;
class StowageDiagram;
class StowGridController;
class StowGridEntryRow;
class StowGridHoldCard;

class StowGridScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowGridScreen(StowGridController* controller = nullptr, QWidget* parent = nullptr);
  ~StowGridScreen() override;

  StowGridController* controller() const { return controller_; }

  QCoro::Task<> reload();
  QCoro::Task<> addGrade(long long holdId);
  QCoro::Task<> removeEntry(long long entryId);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void takeJob();
  void switchTo(bool plan);
  void render();
  // True when a card or row was made, moved or removed.
  bool renderHolds();
  void clearRows();
  void takeFocusAway();
  StowGridEntryRow* rowFor(long long entryId, QWidget* parent, const QString& initialText);

  StowGridController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_ = nullptr;
  QPushButton* planButton_;
  QPushButton* finalButton_;
  QLabel* totalCaption_;
  QLabel* total_;
  QWidget* meanSfBox_;
  QLabel* meanSf_;
  QFrame* diagramCard_;
  StowageDiagram* diagram_;
  QVBoxLayout* transitHost_;
  QPointer<QFrame> transitCard_;
  QFrame* noGradesCard_;
  QVBoxLayout* column_;
  QVBoxLayout* holdsLayout_;
  std::map<long long, StowGridHoldCard*> holdCards_;
  std::map<long long, StowGridEntryRow*> rows_;
  std::optional<bool> shownPlan_;
};

}  // namespace tw
