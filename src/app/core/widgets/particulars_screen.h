#pragma once
// A job's vessel particulars, route "/particulars" (arguments "jobId" and
// "category"): the particulars document photo with "Add Photo" / "Replace
// Photo", "Extract Particulars" (read the photo on the extraction server and
// confirm what was read) and the sixteen particulars, each with its own edit
// button. Every saved value is written at once. The state lives in
// ParticularsController.

#include <qcoro/qcorotask.h>
#include <QList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tw {

class ElidedTextLabel;
class ParticularsController;
class ParticularsPhotoView;
class ProgressCircle;
class ScreenFrame;

class ParticularsScreen : public QWidget {
  Q_OBJECT
 public:
  // Over the given controller (tests give one with their own collaborators).
  explicit ParticularsScreen(ParticularsController* controller, QWidget* parent = nullptr);
  // The program's database, photo store and extraction server.
  explicit ParticularsScreen(const QVariant& arguments, QWidget* parent = nullptr);

  ParticularsController* controller() const { return controller_; }
  ParticularsPhotoView* photoView() const { return photoView_; }

  // The screen's actions, as its controls run them.
  QCoro::Task<> editRow(int row);
  QCoro::Task<> acquirePhoto();
  QCoro::Task<> extract();

 private:
  void render();
  void showPhoto(const QString& path);

  ParticularsController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* withPhoto_;
  QWidget* noPhoto_;
  ParticularsPhotoView* photoView_;
  QPushButton* replaceButton_;
  QPushButton* addButton_;
  QPushButton* extractButton_;
  ProgressCircle* extractProgress_;
  QList<ElidedTextLabel*> valueLabels_;
  QString shownPath_;
  int decodeGeneration_ = 0;
};

// The particulars photo, full width and 240 high, cropped to fill with
// rounded corners; a tinted box with a broken-image icon when the file
// cannot be read.
class ParticularsPhotoView : public QWidget {
  Q_OBJECT
 public:
  enum class State { Loading, Image, Broken };

  explicit ParticularsPhotoView(QWidget* parent = nullptr);
  State state() const { return state_; }
  void setLoading();
  void setImage(const QImage& image);
  void setBroken();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  State state_ = State::Loading;
  QImage image_;
};

}  // namespace tw
