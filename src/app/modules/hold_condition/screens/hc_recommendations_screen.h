#pragma once
// Recommendations, route "/hold-condition/recommendations" with the HcJob as
// argument: the job's recommendations, generated from its findings or typed
// in, each edited through a sheet or deleted by a swipe.

#include "modules/hold_condition/screens/hc_recommendations_controller.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tw {

class ScreenFrame;

class HcRecommendationsScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcRecommendationsScreen(HcRecommendationsController* controller = nullptr, QWidget* parent = nullptr);

  HcRecommendationsController* controller() const { return controller_; }

  QCoro::Task<> generate();
  QCoro::Task<> add();
  QCoro::Task<> edit(long long recommendationId);
  QCoro::Task<> remove(long long recommendationId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void takeArgument();
  void render();
  // True once an account is signed in (after the sign-in screen, when asked)
  // and the screen is still open.
  QCoro::Task<bool> signedIn();
  // The edit sheet; none when it was closed without a result.
  QCoro::Task<std::optional<HcRecommendationDraft>> openSheet(std::optional<HcRecommendation> recommendation);

  HcRecommendationsController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* listHost_;
  QVBoxLayout* listLayout_;
  QToolButton* addButton_;
};

}  // namespace tw
