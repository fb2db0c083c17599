#pragma once
// Records one coil of a data-mode job: the label photo creates the coil and
// is read by the extraction server, the fields read are shown for checking
// and correction, and the form adds the product type, damages, the silver
// nitrate test, photos and notes. The same form edits an existing coil.

#include <QMap>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tw {
class LeaveGuard;
class PhotosGrid;
class ScreenFrame;
}  // namespace tw

namespace tw::coil {

class DamagesSection;
class DataModeEntryController;
class ExtractedFieldRow;
class LabelPhotoCapture;
class ProductTypeSelector;
class SilverNitrateReminderPanel;
class SilverNitrateSelector;

class DataModeEntryScreen : public QWidget {
  Q_OBJECT
 public:
  // controller: null for one over the program's services and arguments.
  explicit DataModeEntryScreen(const QVariant& arguments, DataModeEntryController* controller = nullptr,
                               QWidget* parent = nullptr);

  DataModeEntryController* controller() const { return controller_; }

  void render();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildForm(QVBoxLayout* column, QWidget* form);
  void renderTexts();
  void validateFields();
  void scrollToTop();
  void focusCoilId();

  DataModeEntryController* controller_;
  ScreenFrame* frame_;
  LeaveGuard* guard_;
  QStackedWidget* pages_;
  SilverNitrateReminderPanel* reminder_;
  QScrollArea* scroll_;
  QWidget* banner_;
  QLabel* bannerText_;
  QWidget* overlay_;
  LabelPhotoCapture* label_;
  QWidget* labelActions_;
  QPushButton* rerun_;
  QPushButton* recapture_;
  QMap<int, ExtractedFieldRow*> rows_;
  QLabel* duplicateNote_;
  ProductTypeSelector* productType_;
  DamagesSection* damages_;
  SilverNitrateSelector* silverNitrate_;
  PhotosGrid* photos_;
  QLabel* photosEmpty_;
  QPushButton* addPhoto_;
  QPlainTextEdit* notes_;
  QPushButton* saveNext_;
  QPushButton* saveExit_;
  QPushButton* save_;
};

}  // namespace tw::coil
