// The photos grid: placeholders in order, each path resolved once, tiles
// keyed by photo id, placeholders for missing or undecodable files, and its
// two sizing modes.

#include "core/async/tasks.h"
#include "input_support.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/thumbnail_loader.h"
#include "shell/theme.h"
#include "shell_test_support.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace tw::test {
namespace {

// Resolves relative paths against the documents folder, counting calls per
// path; while held, answers nothing.
struct CountingResolver {
  QHash<QString, int> calls;
  bool hold = false;
  QString root;

  PhotoPathResolver resolver() {
    return [this](QString relative) { return resolve(this, relative); };
  }
  static QCoro::Task<QString> resolve(CountingResolver* self, QString relative) {
    ++self->calls[relative];
    while (self->hold) co_await yieldToEventLoop();
    co_return self->root + QLatin1Char('/') + relative;
  }
};

class PhotosGridTest : public TidewickTest {
 protected:
  void SetUp() override {
    resolver.root = env.documentsDir();
    QDir(env.documentsDir()).mkpath(QStringLiteral("photos/7/job/general"));
    writeImage(QStringLiteral("photos/7/job/general/a.jpg"), Qt::red, QSize(640, 480));
    writeImage(QStringLiteral("photos/7/job/general/b.png"), Qt::blue, QSize(300, 600));
    writeImage(QStringLiteral("photos/7/job/general/c.jpg"), Qt::green, QSize(200, 200));
    QFile bad(env.path(QStringLiteral("photos/7/job/general/bad.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a picture");
  }
  void writeImage(const QString& relative, Qt::GlobalColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(env.path(relative)));
  }
  PhotosGrid* makeGrid(QWidget* parent = nullptr) {
    auto* grid = new PhotosGrid(parent);
    grid->setPathResolver(resolver.resolver());
    grid->setThumbnailLoader(&loader);
    return grid;
  }
  static QList<qint64> ids(const PhotosGrid& grid) {
    QList<qint64> out;
    for (PhotoTile* tile : grid.tiles()) out << tile->photoId();
    return out;
  }

  CountingResolver resolver;
  ThumbnailLoader loader{2};
};

const QString kA = QStringLiteral("photos/7/job/general/a.jpg");
const QString kB = QStringLiteral("photos/7/job/general/b.png");
const QString kC = QStringLiteral("photos/7/job/general/c.jpg");

TEST_F(PhotosGridTest, UnresolvedPhotosShowPlaceholderTilesInTheRightNumberAndOrder) {
  resolver.hold = true;
  std::unique_ptr<PhotosGrid> grid(makeGrid());
  grid->resize(600, 400);
  grid->show();
  grid->setPhotos({{kA, 30}, {kB, 10}, {kC, 20}, {QStringLiteral("photos/7/job/general/d.jpg"), 40}});
  processEvents();
  EXPECT_EQ(ids(*grid), (QList<qint64>{30, 10, 20, 40}));
  for (PhotoTile* tile : grid->tiles()) EXPECT_EQ(tile->state(), PhotoTile::State::Placeholder);
  EXPECT_EQ(resolver.calls.size(), 1) << "one photo at a time, in order";
  EXPECT_EQ(resolver.calls.value(kA), 1);

  // Three columns of square tiles, 8 px apart.
  const QList<PhotoTile*> tiles = grid->tiles();
  EXPECT_EQ(tiles[0]->width(), tiles[0]->height());
  EXPECT_EQ(tiles[1]->x() - (tiles[0]->x() + tiles[0]->width()), 8);
  EXPECT_EQ(tiles[3]->x(), tiles[0]->x());
  EXPECT_EQ(tiles[3]->y() - (tiles[0]->y() + tiles[0]->height()), 8);

  resolver.hold = false;
  ASSERT_TRUE(waitUntil([&] { return resolver.calls.size() == 4; }));
}

TEST_F(PhotosGridTest, EachPathIsResolvedOnceAndTilesKeepTheirImagesWhenAPhotoIsAddedInFront) {
  std::unique_ptr<PhotosGrid> grid(makeGrid());
  grid->resize(600, 400);
  grid->show();
  grid->setPhotos({{kA, 1}, {kB, 2}});
  ASSERT_TRUE(waitUntil([&] {
    return grid->tileFor(1)->state() == PhotoTile::State::Image && grid->tileFor(2)->state() == PhotoTile::State::Image;
  }));
  QPointer<PhotoTile> first = grid->tileFor(1), second = grid->tileFor(2);
  EXPECT_EQ(grid->resolvedPath(kA), env.path(kA));

  resolver.hold = true;
  grid->setPhotos({{kC, 3}, {kA, 1}, {kB, 2}});
  EXPECT_EQ(grid->tileFor(1), first.data()) << "tiles are keyed by photo id";
  EXPECT_EQ(grid->tileFor(2), second.data());
  EXPECT_EQ(first->state(), PhotoTile::State::Image) << "known photos keep their image at once";
  EXPECT_EQ(first->position(), 1);
  EXPECT_EQ(grid->tileFor(3)->state(), PhotoTile::State::Placeholder);
  resolver.hold = false;
  ASSERT_TRUE(waitUntil([&] { return grid->tileFor(3)->state() == PhotoTile::State::Image; }));
  EXPECT_EQ(resolver.calls.value(kA), 1);
  EXPECT_EQ(resolver.calls.value(kB), 1);
  EXPECT_EQ(resolver.calls.value(kC), 1);

  // Removing a photo drops its tile only.
  grid->setPhotos({{kA, 1}});
  processEvents();
  EXPECT_EQ(ids(*grid), QList<qint64>{1});
  EXPECT_EQ(grid->tileFor(1), first.data());
  EXPECT_TRUE(second.isNull());
}

TEST_F(PhotosGridTest, AMissingOrUndecodableFileKeepsABrokenImagePlaceholder) {
  std::unique_ptr<PhotosGrid> grid(makeGrid());
  grid->resize(600, 400);
  grid->show();
  grid->setPhotos({{QStringLiteral("photos/7/job/general/missing.jpg"), 1},
                   {QStringLiteral("photos/7/job/general/bad.jpg"), 2},
                   {kB, 3}});
  ASSERT_TRUE(waitUntil([&] {
    return grid->tileFor(1)->state() == PhotoTile::State::Broken &&
           grid->tileFor(2)->state() == PhotoTile::State::Broken &&
           grid->tileFor(3)->state() == PhotoTile::State::Image;
  }));
  // The photo covers its square: nothing of the placeholder colour shows.
  const QImage drawn = grid->tileFor(3)->grab().toImage();
  const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
  EXPECT_EQ(middle.rgb(), QColor(Qt::blue).rgb());
}

TEST_F(PhotosGridTest, TapAndRightClickReportTheTilePosition) {
  std::unique_ptr<PhotosGrid> grid(makeGrid());
  grid->resize(600, 400);
  grid->show();
  QList<int> taps, presses;
  grid->setOnTap([&](int i) { taps << i; });
  grid->setOnLongPress([&](int i) { presses << i; });
  grid->setPhotos({{kA, 1}, {kB, 2}, {kC, 3}});
  processEvents();
  QTest::mouseClick(grid->tileFor(2), Qt::LeftButton, {}, QPoint(10, 10));
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), grid->tileFor(3)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(grid->tileFor(3), &right);
  grid->setPhotos({{kC, 3}, {kA, 1}, {kB, 2}});
  QTest::mouseClick(grid->tileFor(2), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, (QList<int>{1, 2}));
  EXPECT_EQ(presses, QList<int>{2});
}

// From the keyboard: Tab reaches each tile in order, a ring marks it, Enter
// or Space taps it.
TEST_F(PhotosGridTest, TilesAreReachedWithTabMarkedAndTappedWithEnterOrSpace) {
  std::unique_ptr<PhotosGrid> grid(makeGrid());
  grid->resize(600, 400);
  activeWindowOf(grid.get());
  QList<int> taps;
  grid->setOnTap([&](int i) { taps << i; });
  grid->setPhotos({{kA, 1}, {kB, 2}, {kC, 3}});
  processEvents();
  grid->tileFor(1)->setFocus(Qt::TabFocusReason);
  pressOnWindow(grid.get(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid->tileFor(2));
  const QImage marked = grid->tileFor(2)->grab().toImage();
  EXPECT_EQ(marked.pixelColor(marked.width() / 2, 1).name(), colors().primary.name());
  pressOnWindow(grid.get(), Qt::Key_Return);
  pressOnWindow(grid.get(), Qt::Key_Tab);
  pressOnWindow(grid.get(), Qt::Key_Space);
  EXPECT_EQ(taps, (QList<int>{1, 2}));
}

TEST_F(PhotosGridTest, WithoutPhotosTheGridShowsItsEmptyControlOrTakesNoSpace) {
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  PhotosGrid* grid = makeGrid();
  auto* below = new QLabel(QStringLiteral("below"));
  layout->addWidget(grid);
  layout->addWidget(below);
  layout->addStretch(1);
  column.resize(600, 400);
  column.show();
  processEvents();
  EXPECT_EQ(grid->height(), 0);
  EXPECT_EQ(below->y(), layout->spacing()) << "nothing but the column's own spacing";

  auto* empty = new QLabel(QStringLiteral("No photos in this bucket yet."));
  grid->setEmptyWidget(empty);
  processEvents();
  EXPECT_TRUE(empty->isVisible());
  EXPECT_GT(grid->height(), 0);

  grid->setPhotos({{kA, 1}});
  processEvents();
  EXPECT_FALSE(empty->isVisible());
  EXPECT_EQ(grid->tiles().size(), 1);
}

TEST_F(PhotosGridTest, ShrinkWrappedItTakesTheHeightOfItsRowsAndScrollsWithTheForm) {
  QScrollArea form;
  form.setWidgetResizable(true);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Coil details")));
  PhotosGrid* grid = makeGrid();
  grid->setShrinkWrap(true);
  grid->setInsets(QMargins(12, 12, 12, 12));
  layout->addWidget(grid);
  layout->addStretch(1);
  form.setWidget(content);
  form.resize(400, 300);
  form.show();
  QList<GridPhoto> photos;
  for (int i = 0; i < 9; ++i) photos << GridPhoto{kA, i + 1};
  grid->setPhotos(photos);
  processEvents(5);

  EXPECT_FALSE(grid->scrollArea()->isVisible()) << "no scrolling of its own";
  const int side = (grid->width() - 24 - 16) / 3;
  EXPECT_EQ(grid->height(), 24 + 3 * side + 2 * 8);
  EXPECT_GT(form.verticalScrollBar()->maximum(), 0) << "the form scrolls instead";
  EXPECT_EQ(grid->tiles()[0]->pos(), QPoint(12, 12));
}

TEST_F(PhotosGridTest, TheLoaderDecodesAPathInProgressOnlyOnce) {
  auto one = loader.load(env.path(kA), 100);
  auto two = loader.load(env.path(kA), 100);
  const QImage a = awaitTask(std::move(one));
  const QImage b = awaitTask(std::move(two));
  EXPECT_EQ(loader.decodesStarted(), 1);
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a.size(), QSize(133, 100)) << "decoded at a reduced size, shorter side 100";
  EXPECT_TRUE(a == b) << b.width() << "x" << b.height() << " null=" << b.isNull();
  EXPECT_TRUE(decodeThumbnail(env.path(QStringLiteral("photos/7/job/general/bad.jpg")), 100).isNull());
}

}  // namespace
}  // namespace tw::test
