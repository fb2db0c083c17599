#include "core/widgets/general_photos_screen.h"

#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/widgets/general_photos_controller.h"
#include "core/widgets/photo_routes.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

enum Page { kLoadingPage, kMessagePage, kErrorPage, kListPage };

QWidget* centred(QWidget* child, const QString& objectName) {
  auto* page = new QWidget;
  page->setObjectName(objectName);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(child, 0, Qt::AlignCenter);
  return page;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("dividerFrame"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colors().outlineVariant);
  line->setPalette(palette);
  return line;
}

}  // namespace

BucketRow::BucketRow(const QString& label, const QString& countText, bool muted, QWidget* parent)
    : PressableRow(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = new QLabel(label, this);
  title_->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title_, TextStyle::Body);
  setTextColor(title_, colors().onSurface);
  count_ = new QLabel(countText, this);
  count_->setObjectName(QStringLiteral("countLabel"));
  count_->setProperty("muted", muted);
  setTextStyle(count_, TextStyle::Small);
  setTextColor(count_, muted ? colors().outline : colors().onSurfaceVariant);
  texts->addWidget(title_);
  texts->addWidget(count_);
  row->addLayout(texts, 1);
  auto* chevron = new QLabel(this);
  chevron->setObjectName(QStringLiteral("chevronLabel"));
  chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 24, colors().onSurfaceVariant));
  chevron->setFixedSize(24, 24);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void BucketRow::paintEvent(QPaintEvent*) {
  if (!isHovered() && !hasFocus()) return;
  QPainter painter(this);
  QColor shade = colors().onSurface;
  shade.setAlphaF(hasFocus() ? 0.10 : 0.06);
  painter.fillRect(rect(), shade);
}

GeneralPhotosScreen::GeneralPhotosScreen(const QVariant& arguments, AppDatabase& database, QWidget* parent)
    : QWidget(parent), controller_(new GeneralPhotosController(arguments, database, this)) {
  setObjectName(QStringLiteral("generalPhotosScreen"));
  frame_ = ScreenFrame::fill(this);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("generalPhotosPagesStackedWidget"));
  auto* circle = new ProgressCircle(36);
  circle->setObjectName(QStringLiteral("loadingProgressCircle"));
  pages_->addWidget(centred(circle, QStringLiteral("loadingPageWidget")));
  auto* notFound = new QLabel(QString::fromLatin1(GeneralPhotosController::kNotFoundText));
  notFound->setObjectName(QStringLiteral("notFoundLabel"));
  setTextStyle(notFound, TextStyle::Body);
  pages_->addWidget(centred(notFound, QStringLiteral("messagePageWidget")));
  errorPage_ = new QWidget;
  errorPage_->setObjectName(QStringLiteral("errorPageWidget"));
  new QVBoxLayout(errorPage_);
  pages_->addWidget(errorPage_);
  // The list's column is drawn anew by render().
  scroll_ = makeScrollColumn(QStringLiteral("buckets"), {}, 0).scroll;
  new PullToRefresh(scroll_, [this]() { return controller_->load(); });
  pages_->addWidget(scroll_);
  frame_->setBody(pages_);

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, [this]() { runAndForget(controller_->load()); });
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(controller_->load()); });
  connect(controller_, &GeneralPhotosController::changed, this, &GeneralPhotosScreen::render);
  render();
}

GeneralPhotosScreen::GeneralPhotosScreen(const QVariant& arguments, QWidget* parent)
    : GeneralPhotosScreen(arguments, AppDatabase::instance(), parent) {}

QList<BucketRow*> GeneralPhotosScreen::rows() const {
  QWidget* column = scroll_->widget();
  return column ? column->findChildren<BucketRow*>() : QList<BucketRow*>();
}

void GeneralPhotosScreen::render() {
  const GeneralPhotosController& c = *controller_;
  if (c.isLoading() || !c.isFound()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(c.isLoading() ? kLoadingPage : kMessagePage);
    return;
  }
  frame_->setTitle(QString::fromLatin1(GeneralPhotosController::kTitle));
  if (c.loadError()) {
    qDeleteAll(errorPage_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    errorPage_->layout()->addWidget(new LoadErrorPanel(
        *c.loadError(), [this]() { runAndForget(controller_->retry()); }, errorPage_));
    pages_->setCurrentIndex(kErrorPage);
    return;
  }

  QWidget* column = makeColumn(QStringLiteral("bucketsColumnWidget"), {0, 0, 0, 24}, 0);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  const QList<GeneralPhotosController::BucketRow> rows = c.rows();
  // Keeps the keyboard on the same row when the counts are drawn again.
  QString focusedCategory;
  if (auto* had = qobject_cast<BucketRow*>(QApplication::focusWidget()); had && scroll_->isAncestorOf(had)) {
    focusedCategory = had->property("category").toString();
  }
  QWidget* focused = nullptr;
  for (int i = 0; i < rows.size(); ++i) {
    const GeneralPhotosController::BucketRow& bucket = rows[i];
    if (i > 0) layout->addWidget(divider(column));
    auto* row = new BucketRow(bucket.label, bucket.countText, bucket.count == 0, column);
    row->setObjectName(QString(bucket.category).remove(QLatin1Char('_')) + QStringLiteral("BucketRow"));
    row->setProperty("category", bucket.category);
    const QString category = bucket.category;
    connect(row, &BucketRow::clicked, this, [this, category]() { openBucket(category); });
    layout->addWidget(row);
    if (category == focusedCategory) focused = row;
  }
  layout->addStretch(1);
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(column);
  if (old) old->deleteLater();
  if (focused) focused->setFocus();
  pages_->setCurrentIndex(kListPage);
}

void GeneralPhotosScreen::openBucket(const QString& category) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  for (const GeneralPhotosController::BucketRow& row : controller_->rows()) {
    if (row.category == category) navigator->pushNamed(routes::kJobPhotoBucket, controller_->bucketArguments(row));
  }
}

}  // namespace tw
