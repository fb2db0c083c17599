#pragma once
// The photos of one bucket of one job, route "/coil/job/photos/bucket": a
// full-width "Add Photo" (or "Replace Photo") button over the thumbnail
// grid. A click on a photo opens the viewer, a right click asks to delete
// it; pull down or F5 reloads. The state lives in PhotoBucketController.

#include <qcoro/qcorotask.h>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tw {

class AppDatabase;
class PhotoBucketController;
class PhotosGrid;
class PhotoStorageService;
class ScreenFrame;

class JobPhotoBucketScreen : public QWidget {
  Q_OBJECT
 public:
  JobPhotoBucketScreen(const QVariant& arguments, AppDatabase& database, PhotoStorageService& storage,
                       QWidget* parent = nullptr);
  // The program's database and photo store.
  explicit JobPhotoBucketScreen(const QVariant& arguments, QWidget* parent = nullptr);

  PhotoBucketController* controller() const { return controller_; }
  PhotosGrid* grid() const { return grid_; }

  // The screen's actions, as its controls run them.
  QCoro::Task<> addOrReplace();
  QCoro::Task<> askToDelete(int position);
  void viewPhoto(int position);

 private:
  void render();

  PhotoBucketController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* errorPage_;
  QLabel* messageLabel_;
  QPushButton* primaryButton_;
  PhotosGrid* grid_;
};

}  // namespace tw
