#pragma once
// New Issue / Edit Issue, route "/hold-condition/finding" with an
// HcFindingScreenArgs: one finding of an area with its damage type,
// component, position, frames, severity, extent, action and notes, and its
// photos once it is stored. Leaving over unsaved edits asks "Discard
// changes?" first.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tw {

class HcFindingController;
class PhotosGrid;
class PickerField;
class ProgressCircle;
class ScreenFrame;

class HcFindingScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcFindingScreen(HcFindingController* controller = nullptr, QWidget* parent = nullptr);

  HcFindingController* controller() const { return controller_; }

  void save();
  QCoro::Task<> pickDamageType();
  QCoro::Task<> pickComponent();
  QCoro::Task<> addPhoto(bool multiShot);
  QCoro::Task<> deletePhoto(int position);
  void viewPhoto(int position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void takeArgument();
  void render();
  void unfocus();
  // Replaces the notice on show with text.
  void notify(const QString& text);

  HcFindingController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QLabel* areaLabel_;
  PickerField* damageType_;
  PickerField* component_;
  QComboBox* position_;
  QLineEdit* frameFrom_;
  QLineEdit* frameTo_;
  QComboBox* severity_;
  QComboBox* extent_;
  QComboBox* action_;
  QPlainTextEdit* notes_;
  QStackedWidget* photoPages_;
  PhotosGrid* grid_;
  QPushButton* addPhoto_;
  QPushButton* multiShot_;
  QPushButton* save_;
  ProgressCircle* saveCircle_;
};

}  // namespace tw
