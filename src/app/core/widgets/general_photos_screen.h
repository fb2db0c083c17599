#pragma once
// The photo buckets of a steel coil job, route "/coil/job/photos": one row
// per hold and one for the general photos, each with its photo count. A row
// opens its bucket; the counts reload when the bucket closes, on pull down
// and on F5. The state lives in GeneralPhotosController.

#include <QVariant>
#include <QWidget>

#include "shell/pressable_row.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tw {

class AppDatabase;
class GeneralPhotosController;
class ScreenFrame;

// One bucket: its label, "<n> photos" under it (muted at 0), a chevron.
// Click, Enter or Space opens it.
class BucketRow : public PressableRow {
  Q_OBJECT
 public:
  BucketRow(const QString& label, const QString& countText, bool muted, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* countLabel() const { return count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QLabel* count_;
};

class GeneralPhotosScreen : public QWidget {
  Q_OBJECT
 public:
  GeneralPhotosScreen(const QVariant& arguments, AppDatabase& database, QWidget* parent = nullptr);
  // The program's database.
  explicit GeneralPhotosScreen(const QVariant& arguments, QWidget* parent = nullptr);

  GeneralPhotosController* controller() const { return controller_; }
  QList<BucketRow*> rows() const;

 private:
  void render();
  void openBucket(const QString& category);

  GeneralPhotosController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* errorPage_;
  QScrollArea* scroll_;
};

}  // namespace tw
