#pragma once
// Setup, route "/stowage/setup" with the job id (an integer): the job
// settings saved by "Save Settings", and the holds and grades, each written as
// soon as its dialog closes. Every write reads the page back from storage.

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

class ExitWrite;
class PortField;
class ProgressCircle;
class ScreenFrame;
struct StowSetupFields;
class LoadStatePages;
class StowSetupController;
struct StowGrade;
struct StowHold;

class StowSetupScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowSetupScreen(StowSetupController* controller = nullptr, QWidget* parent = nullptr);
  ~StowSetupScreen() override;

  StowSetupController* controller() const { return controller_; }

  // "Save Settings": refused, the field named and focused, while a number
  // field says "Not a number".
  QCoro::Task<> saveSettings();
  QCoro::Task<> editCapacity(StowHold hold);
  QCoro::Task<> removeHold(StowHold hold);
  QCoro::Task<> addOrEditGrade(std::optional<StowGrade> grade);
  QCoro::Task<> removeGrade(StowGrade grade);

 protected:
  // A click beside the fields takes the keyboard focus away from them.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void takeJob();
  // The settings as the fields show them.
  StowSetupFields shownFields() const;
  void refillFields();
  void render();
  void renderHolds();
  void renderGrades();

  StowSetupController* controller_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QComboBox* units_;
  QLineEdit* vessel_;
  QLineEdit* refNo_;
  PortField* loadport_;
  PortField* dischargePort_;
  QLineEdit* cargo_;
  QLineEdit* contractQty_;
  QLineEdit* tolerance_;
  QPushButton* save_;
  ProgressCircle* saving_;
  QWidget* holdsBox_;
  QVBoxLayout* holdsLayout_;
  QWidget* gradesBox_;
  QVBoxLayout* gradesLayout_;
  // Keeps the settings typed when the program ends with nobody to ask.
  std::unique_ptr<ExitWrite> exitWrite_;
};

}  // namespace tw
