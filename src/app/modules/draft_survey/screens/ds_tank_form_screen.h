#pragma once
// The tank form: adds or edits one sounded ballast or fresh-water tank of a
// survey. Pushed as a full screen; closes with a DsTankFormResult when
// submitted and with nothing when the user goes back. Its optional tables
// section reads the correction and the volume (or weight) from the two
// copied rows of the ship's sounding tables.

#include "modules/draft_survey/screens/ds_tank_form_controller.h"

#include <QWidget>

#include <array>
#include <map>

class QLabel;
class QPushButton;
class QGridLayout;
class QStackedLayout;
class QVBoxLayout;

namespace tw {

class LeaveGuard;
class ScreenFrame;

namespace ds_tank_form {
class FieldBlock;
class TablesHeader;
}  // namespace ds_tank_form

class DsTankFormScreen : public QWidget {
  Q_OBJECT
 public:
  // Over a controller on the program's database.
  explicit DsTankFormScreen(DsTankFormInputs inputs, QWidget* parent = nullptr);
  // Over the given controller (the screen takes it over).
  explicit DsTankFormScreen(DsTankFormController* controller, QWidget* parent = nullptr);

  DsTankFormController* controller() const { return controller_; }

  // At this width and above the fields stand two to a row.
  static constexpr int kWideFrom = 700;
  static constexpr int kWideMaxWidth = 1080;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  using Field = DsTankFormController::Field;

  void build();
  void render();
  void placeCells(QGridLayout* grid, const std::array<Field, 4>& cells);
  void renderCells(const std::array<Field, 4>& all, const std::vector<Field>& cells);
  void arrange(bool wide);
  void submit();

  DsTankFormController* controller_;
  ScreenFrame* frame_ = nullptr;
  LeaveGuard* guard_ = nullptr;
  QWidget* column_ = nullptr;
  std::map<Field, ds_tank_form::FieldBlock*> blocks_;
  QGridLayout* fieldsGrid_ = nullptr;
  QWidget* tablesSection_ = nullptr;
  ds_tank_form::TablesHeader* tablesHeader_ = nullptr;
  QWidget* tablesBody_ = nullptr;
  QWidget* correctionStage_ = nullptr;
  QLabel* adjustedLine_ = nullptr;
  QLabel* corrObserved_ = nullptr;
  QLabel* corrSurveyTrim_ = nullptr;
  QLabel* corrTableTrims_ = nullptr;
  QLabel* corrTrimNote_ = nullptr;
  QVBoxLayout* corrIntervalSlot_ = nullptr;
  QLabel* quantityTitle_ = nullptr;
  QLabel* quantitySoundingName_ = nullptr;
  QLabel* quantitySounding_ = nullptr;
  QWidget* quantityTrimLines_ = nullptr;
  QLabel* quantitySurveyTrim_ = nullptr;
  QLabel* quantityTableTrims_ = nullptr;
  QLabel* quantityTrimNote_ = nullptr;
  QLabel* evenKeelNote_ = nullptr;
  QVBoxLayout* quantityIntervalSlot_ = nullptr;
  QWidget* intervalRow_ = nullptr;
  QWidget* densityCell_ = nullptr;
  QLabel* commonDensityLine_ = nullptr;
  QWidget* weightCell_ = nullptr;
  QStackedLayout* weightPages_ = nullptr;
  QWidget* weightDerived_ = nullptr;
  QWidget* weightBox_ = nullptr;
  QLabel* weightValue_ = nullptr;
  QLabel* weightBoxNote_ = nullptr;
  QPushButton* submit_ = nullptr;
  int wide_ = -1;  // -1 until first arranged
};

}  // namespace tw
