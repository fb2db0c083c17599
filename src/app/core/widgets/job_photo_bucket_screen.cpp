#include "core/widgets/job_photo_bucket_screen.h"

#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "core/widgets/photo_bucket_controller.h"
#include "core/widgets/photo_viewer.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

enum Page { kLoadingPage, kMessagePage, kErrorPage, kContentPage };

QWidget* centred(QWidget* child, const QString& objectName) {
  auto* page = new QWidget;
  page->setObjectName(objectName);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(child, 0, Qt::AlignCenter);
  return page;
}

QLabel* mutedText(const QString& text, const QString& objectName) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  setTextStyle(label, TextStyle::Body);
  setTextColor(label, colors().onSurfaceVariant);
  return label;
}

}  // namespace

JobPhotoBucketScreen::JobPhotoBucketScreen(const QVariant& arguments, AppDatabase& database,
                                           PhotoStorageService& storage, QWidget* parent)
    : QWidget(parent), controller_(new PhotoBucketController(arguments, database, storage, this)) {
  setObjectName(QStringLiteral("jobPhotoBucketScreen"));
  frame_ = ScreenFrame::fill(this);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("bucketPagesStackedWidget"));
  auto* circle = new ProgressCircle(36);
  circle->setObjectName(QStringLiteral("loadingProgressCircle"));
  pages_->addWidget(centred(circle, QStringLiteral("loadingPageWidget")));
  messageLabel_ = mutedText(QString::fromLatin1(PhotoBucketController::kNotFoundText), QStringLiteral("notFoundLabel"));
  setTextColor(messageLabel_, colors().onSurface);
  pages_->addWidget(centred(messageLabel_, QStringLiteral("messagePageWidget")));
  errorPage_ = new QWidget;
  errorPage_->setObjectName(QStringLiteral("errorPageWidget"));
  new QVBoxLayout(errorPage_);
  pages_->addWidget(errorPage_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("bucketContentWidget"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  primaryButton_ = new QPushButton;
  primaryButton_->setObjectName(QStringLiteral("primaryButton"));
  primaryButton_->setMinimumHeight(44);
  setButtonStyle(primaryButton_, ButtonStyle::Filled);
  connect(primaryButton_, &QPushButton::clicked, this, [this]() { runAndForget(addOrReplace()); });
  auto* buttonRow = new QVBoxLayout;
  buttonRow->setContentsMargins(12, 12, 12, 0);
  buttonRow->addWidget(primaryButton_);
  column->addLayout(buttonRow);

  grid_ = new PhotosGrid;
  grid_->setInsets(QMargins(12, 12, 12, 12));
  grid_->setEmptyWidget(
      mutedText(QString::fromLatin1(PhotoBucketController::kEmptyText), QStringLiteral("emptyLabel")));
  grid_->setOnTap([this](int position) { viewPhoto(position); });
  grid_->setOnLongPress([this](int position) { runAndForget(askToDelete(position)); });
  column->addWidget(grid_, 1);
  new PullToRefresh(grid_->scrollArea(), [this]() { return controller_->load(); });
  pages_->addWidget(content);
  frame_->setBody(pages_);

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, [this]() { runAndForget(controller_->load()); });
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(controller_->load()); });
  connect(controller_, &PhotoBucketController::changed, this, &JobPhotoBucketScreen::render);
  connect(controller_, &PhotoBucketController::notice, this, [this](const QString& text) {
    hideNotice(this);
    showNotice(this, text);
  });
  render();
}

JobPhotoBucketScreen::JobPhotoBucketScreen(const QVariant& arguments, QWidget* parent)
    : JobPhotoBucketScreen(arguments, AppDatabase::instance(), PhotoStorageService::instance(), parent) {}

void JobPhotoBucketScreen::render() {
  const PhotoBucketController& c = *controller_;
  if (c.isLoading()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  if (!c.isFound()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(kMessagePage);
    return;
  }
  frame_->setTitle(c.title());
  if (c.loadError()) {
    // Drawn anew for each failure so the panel shows the latest error.
    qDeleteAll(errorPage_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* panel = new LoadErrorPanel(
        *c.loadError(), [this]() { runAndForget(controller_->retry()); }, errorPage_);
    errorPage_->layout()->addWidget(panel);
    pages_->setCurrentIndex(kErrorPage);
    return;
  }
  const PhotoBucketController::PrimaryButton button = c.primaryButton();
  primaryButton_->setText(button.label);
  primaryButton_->setIcon(Icons::icon(button.iconName, colors().onPrimary));
  primaryButton_->setEnabled(button.enabled);
  QList<GridPhoto> tiles;
  for (const JobPhoto& photo : c.photos()) tiles.append({photo.filepath, photo.id});
  grid_->setPhotos(tiles);
  pages_->setCurrentIndex(kContentPage);
}

QCoro::Task<> JobPhotoBucketScreen::addOrReplace() {
  PhotoBucketController* controller = controller_;
  if (controller->replaceMode()) {
    co_await controller->replacePhoto(this);
  } else {
    co_await controller->addPhotos(this);
  }
}

QCoro::Task<> JobPhotoBucketScreen::askToDelete(int position) {
  if (position < 0 || position >= controller_->photos().size()) co_return;
  const qint64 id = controller_->photos()[position].id;
  QPointer<JobPhotoBucketScreen> self(this);
  ConfirmRequest request{QStringLiteral("Delete photo?"), QStringLiteral("This cannot be undone."),
                         QStringLiteral("Delete")};
  request.style = ConfirmStyle::Filled;
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  PhotoBucketController* controller = controller_;
  co_await controller->deletePhoto(id);
}

void JobPhotoBucketScreen::viewPhoto(int position) {
  const PhotoBucketController::ViewerPages pages = controller_->viewerPages(position);
  showPhotoViewer(this, pages.paths, pages.captions, pages.initialIndex);
}

}  // namespace tw
