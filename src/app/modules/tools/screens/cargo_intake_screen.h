#pragma once
// The cargo intake calculator: vessel particulars, deductibles, a rotation of
// 1 to 6 ports and optional cubic figures, with the maximum intake and the
// limit that governs it recomputed on every edit. The state lives in the
// controller; nothing is kept when the page closes.

#include "modules/tools/screens/cargo_intake_controller.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class ScreenFrame;

class CargoIntakeScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CargoIntakeScreen(QWidget* parent = nullptr);

  CargoIntakeController* controller() const { return controller_; }

 private:
  // The widgets of one port row.
  struct PortRowWidgets {
    QFrame* frame = nullptr;
    QLabel* header = nullptr;
    QToolButton* remove = nullptr;
    QWidget* consumption = nullptr;
    QList<QWidget*> focusChain;  // in Tab order
  };

  QWidget* buildVesselCard();
  QWidget* buildDeductiblesCard();
  QWidget* buildPortsCard();
  QWidget* buildCubicCard();
  QWidget* buildResultsCard();
  // A numeric field bound to one of the controller's top fields.
  // Its label is the controller's label of the field.
  QWidget* topField(CargoIntakeController::Field field, const QString& unit, const QString& name,
                    const QString& hint = {});
  void rebuildPortRows();
  PortRowWidgets buildPortRow(int row);

  void render();
  void renderResults();

  CargoIntakeController* controller_;
  ScreenFrame* frame_ = nullptr;
  QList<QWidget*> fwaFields_;  // in the order of the bases
  QWidget* lastDeductible_ = nullptr;
  QVBoxLayout* portsLayout_ = nullptr;
  QList<PortRowWidgets> portRows_;
  QPushButton* addPort_ = nullptr;
  QToolButton* cubicToggle_ = nullptr;
  QWidget* cubicContent_ = nullptr;
  QVBoxLayout* resultsLayout_ = nullptr;
  QWidget* resultsBody_ = nullptr;
  // The height kept for the results card without a result, and the inner
  // width and number of ports it was measured for.
  struct ReservedHeight {
    int width = -1;
    qsizetype ports = -1;
    int height = 0;
  };
  ReservedHeight reservedFor_;
};

}  // namespace tw
