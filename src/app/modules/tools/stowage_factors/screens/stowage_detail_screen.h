#pragma once
// One cargo of the stowage factor reference: the key data card with the
// cubic-feet figures per metric or long ton, the summary, the prose
// sections, hazards and precautions, the related cargoes (each opens its
// own page) and the disclaimer.

#include "modules/tools/stowage_factors/screens/stowage_detail_controller.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tw {

class ChoiceChip;
class ScreenFrame;

class StowageDetailScreen : public QWidget {
  Q_OBJECT

 public:
  StowageDetailScreen(stowage_factors::StowageCargo cargo, stowage_factors::StowageDataset dataset,
                      QWidget* parent = nullptr);

  StowageDetailController* controller() const { return controller_; }

 private:
  QWidget* keyDataCard();
  QWidget* dataRow(const StowageDetailController::DataRow& row, int index);
  void addProse(QVBoxLayout* column);
  void addBulletBlock(QVBoxLayout* column, const QString& title, const QStringList& entries, const QString& name);
  void addRelatedCargoes(QVBoxLayout* column);
  void render();
  void openRelated(const stowage_factors::StowageCargo& cargo);

  StowageDetailController* controller_;
  ScreenFrame* frame_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QWidget* rows_ = nullptr;
  QLabel* closingNote_ = nullptr;
};

}  // namespace tw
