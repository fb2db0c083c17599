#pragma once
// The stowage factor reference's entry page: the catalogue searched by name,
// alias or shipping name, narrowed by category, packing, IMSBC group and
// stowage factor range, sorted, with a card per cargo that opens its detail
// page. The title bar opens the converter.

#include "modules/tools/stowage_factors/screens/stowage_list_controller.h"

#include <QList>
#include <QWidget>

class QAction;
class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace tw {

class ChoiceChip;
class RangeSlider;
class ScreenFrame;

class StowageListScreen : public QWidget {
  Q_OBJECT

 public:
  explicit StowageListScreen(QWidget* parent = nullptr);
  // With the catalogue from loader (tests).
  explicit StowageListScreen(StowageListController::Loader loader, QWidget* parent = nullptr);

  StowageListController* controller() const { return controller_; }

 protected:
  // Keeps what is typed while the catalogue loads for the search field.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The chips of one filter row with the value each selects ("All": none).
  struct ChipRow {
    QList<ChoiceChip*> chips;
    QList<std::optional<QString>> values;
  };

  QWidget* buildContent();
  void buildFilterRow(ChipRow& row, QBoxLayout* layout, const QString& name,
                      const QList<StowageListController::Chip>& chips);
  QWidget* cargoCard(const stowage_factors::StowageCargo& cargo, int index);
  void render();
  void renderCards();
  // The search field, just built, takes the focus and what was typed before.
  void takeSearchFocus();
  void openCargo(const stowage_factors::StowageCargo& cargo);
  void openConverter();

  StowageListController* controller_;
  ScreenFrame* frame_ = nullptr;
  QMenu* sortMenu_ = nullptr;
  QList<QAction*> sortActions_;
  QStackedWidget* stack_ = nullptr;
  QWidget* content_ = nullptr;  // built with the first catalogue
  QLineEdit* search_ = nullptr;
  QString typedWhileLoading_;
  QAction* clear_ = nullptr;
  ChipRow categories_;
  ChipRow forms_;
  ChipRow groups_;
  QWidget* rangeRow_ = nullptr;
  QLabel* rangeLabel_ = nullptr;
  RangeSlider* slider_ = nullptr;
  QLabel* count_ = nullptr;
  QStackedWidget* results_ = nullptr;
  QVBoxLayout* cardsLayout_ = nullptr;
  QWidget* cardsColumn_ = nullptr;
};

}  // namespace tw
