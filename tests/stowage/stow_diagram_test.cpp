// The ship-profile diagram: its view model, its geometry at the documents'
// size, the on-screen element and the PNG image.

#include "modules/stowage/presentation/stow_diagram_png.h"
#include "modules/stowage/presentation/stowage_diagram_painter.h"
#include "modules/stowage/widgets/stowage_diagram.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace tw;

namespace {

constexpr std::uint32_t kBlue = 0xFF1565C0;
constexpr std::uint32_t kOrange = 0xFFE65100;
constexpr std::uint32_t kGreen = 0xFF2E7D32;
const QSizeF kDocumentSize(2000, 640);

StowHold hold(long long id, long long no) { return StowHold{id, no, std::nullopt}; }
StowGrade grade(long long id, const char* name, std::uint32_t colour) {
  return StowGrade{id, QString::fromUtf8(name), colour, std::nullopt};
}
StowEntry entry(long long id, long long holdId, long long gradeId, std::optional<double> tonnage, long long layer) {
  return StowEntry{id, holdId, gradeId, tonnage, layer};
}

// Text as wide as 0.6 of its size per character and 1.2 of its size high, so
// that positions that follow from text widths are known exactly.
QSizeF fixedMeasure(const QString& text, double size, bool /*bold*/) {
  return QSizeF(0.6 * size * static_cast<double>(text.size()), 1.2 * size);
}

TEST(StowDiagramData, BuildsLayersTotalsAndTheLegend) {
  const std::vector<StowGrade> grades{grade(1, "Wheat", kBlue), grade(2, "Barley", kOrange), grade(3, "Maize", kGreen)};
  const std::vector<StowHold> holds{hold(11, 1), hold(12, 2), hold(13, 3)};
  const std::vector<StowEntry> entries{
      // Hold 1: layer order decides, not the id; a zero and an empty cell are left out.
      entry(101, 11, 1, 750.0, 2), entry(102, 11, 3, 250.0, 1), entry(103, 11, 2, 0.0, 0),
      entry(104, 11, 2, std::nullopt, 3),
      // Hold 2: a grade that is not among the job's grades keeps its tonnage in the total.
      entry(105, 12, 99, 500.0, 0), entry(106, 12, 1, 500.0, 1),
      // Hold 3: a negative tonnage is not drawn.
      entry(107, 13, 2, -5.0, 0)};
  const StowDiagramData data = StowDiagramData::build(entries, grades, holds);

  ASSERT_EQ(data.holds.size(), 3u);
  const StowDiagramHold& first = data.holds[0];
  EXPECT_EQ(first.holdNo, 1);
  EXPECT_EQ(first.totalMt, 1000.0);
  ASSERT_EQ(first.layers.size(), 2u);
  EXPECT_EQ(first.layers[0].gradeName, "Maize");  // layer order 1 below layer order 2
  EXPECT_EQ(first.layers[0].colour, kGreen);
  EXPECT_EQ(first.layers[0].tonnageMt, 250.0);
  EXPECT_EQ(first.layers[0].fraction, 0.25);
  EXPECT_EQ(first.layers[1].gradeName, "Wheat");
  EXPECT_EQ(first.layers[1].fraction, 0.75);

  const StowDiagramHold& second = data.holds[1];
  EXPECT_EQ(second.totalMt, 1000.0);
  ASSERT_EQ(second.layers.size(), 1u);
  EXPECT_EQ(second.layers[0].gradeName, "Wheat");
  EXPECT_EQ(second.layers[0].fraction, 0.5);

  EXPECT_EQ(data.holds[2].totalMt, 0.0);
  EXPECT_TRUE(data.holds[2].layers.empty());

  // Used grades only (Barley has no drawn tonnage), in grade order.
  ASSERT_EQ(data.legend.size(), 2u);
  EXPECT_EQ(data.legend[0].name, "Wheat");
  EXPECT_EQ(data.legend[0].colour, kBlue);
  EXPECT_EQ(data.legend[1].name, "Maize");

  // No holds, no entries: the ship alone without a legend.
  const StowDiagramData empty = StowDiagramData::build({}, grades, {});
  EXPECT_TRUE(empty.holds.empty());
  EXPECT_TRUE(empty.legend.empty());
}

TEST(StowDiagramGeometry, FiveHoldsAtTheDocumentSize) {
  StowDiagramData data;
  for (long long no = 1; no <= 5; ++no) data.holds.push_back({no, 0.0, {}});
  const StowDiagramGeometry g = StowDiagramGeometry::layout(data, kDocumentSize, fixedMeasure);

  struct Figure {
    const char* name;
    double got, expected;
  };
  const Figure figures[] = {
      {"x0", g.x0, 40},
      {"x1", g.x1, 1960},
      {"L", g.hullLength, 1920},
      {"e", g.superstructureHeight, 102.4},
      {"deck", g.deckY, 166.4},
      {"D", g.hullDepth, 358.4},
      {"waterline", g.waterlineY, 435.2},
      {"keel", g.keelY, 524.8},
      {"m", g.bowLength, 211.2},
      {"r", g.sternLength, 249.6},
      {"outline stroke", g.outlineStroke, 3.84},
      {"waterline stroke", g.waterlineStroke, 3.2},
      {"N", g.labelSize, 28.8},
      {"s", g.legendTextSize, 32},
      {"gap", g.holdGap, 15.36},
      {"hold width", g.holdWidth, 279.552},
      {"NO.1 left", g.holds[0].box.left(), 1469.248},
      {"NO.1 right", g.holds[0].box.right(), 1748.8},
      {"NO.5 left", g.holds[4].box.left(), 289.6},
      {"NO.5 right", g.holds[4].box.right(), 569.152},
      {"box top", g.holds[2].box.top(), 187.904},
      {"box bottom", g.holds[2].box.bottom(), 496.128},
      {"waterline from", g.waterline.x1(), 14},
      {"waterline to", g.waterline.x2(), 1986},
      {"stern block right", g.sternBlock.right(), 289.6},
      {"stern block bottom", g.sternBlock.bottom(), 524.8},
      {"superstructure left", g.superstructure.left(), 69.952},
      {"superstructure width", g.superstructure.width(), 162.24},
      {"superstructure top", g.superstructure.top(), 79.36},
      {"window 2 left", g.windows[2].left(), 69.952 + 0.71 * 162.24},
      {"window width", g.windows[0].width(), 0.16 * 162.24},
      {"window top", g.windows[1].top(), 79.36 + 0.25 * 87.04},
      {"window height", g.windows[1].height(), 0.12 * 87.04},
      {"funnel left", g.funnel.left(), 69.952 + 162.24 + 12.48},
      {"funnel width", g.funnel.width(), 0.35 * 162.24},
      {"funnel top", g.funnel.top(), 79.36 + 25.6},
      {"funnel bottom", g.funnel.bottom(), 166.4},
      {"hold label y", g.holds[0].number->rect.center().y(), 557.056},
      {"total label y", g.holds[0].total->rect.center().y(), 603.136},
      {"hold label x", g.holds[0].number->rect.center().x(), (1469.248 + 1748.8) / 2},
  };
  for (const Figure& f : figures) EXPECT_NEAR(f.got, f.expected, 1e-9) << f.name;

  EXPECT_EQ(g.holds[0].number->text, "NO.1");
  EXPECT_TRUE(g.holds[0].number->bold);
  EXPECT_DOUBLE_EQ(g.holds[0].number->pixelSize, 28.8);
  EXPECT_EQ(g.holds[4].number->text, "NO.5");
  EXPECT_EQ(g.holds[0].total->text, "-");  // an empty hold
  EXPECT_DOUBLE_EQ(g.holds[0].total->pixelSize, 0.9 * 28.8);
  EXPECT_TRUE(g.legend.empty());

  // The hull runs from the stern top along the deck to the bow, down the bow
  // curve to the keel and back up the stern curve.
  const QRectF hull = g.hull.boundingRect();
  EXPECT_NEAR(hull.left(), 40, 1e-9);
  EXPECT_NEAR(hull.top(), 166.4, 1e-9);
  EXPECT_NEAR(hull.bottom(), 524.8, 1e-9);
  EXPECT_TRUE(g.hull.contains(QPointF(1800, 300)));
  EXPECT_FALSE(g.hull.contains(QPointF(1955, 520)));  // cut away under the bow
}

TEST(StowDiagramGeometry, LayersStackBottomFirstInTheirSharesWithChipsFromOnePointSevenN) {
  StowDiagramData data;
  data.holds.push_back({1, 1000.0, {{"Maize", kGreen, 250, 0.25}, {"Wheat", kBlue, 750, 0.75}}});
  // 0.16 of the stack is 49.32 px, 0.158 is 48.70 px: either side of 1.7 N = 48.96.
  data.holds.push_back(
      {2, 1000.0, {{"Oats", kOrange, 160, 0.16}, {"Rye", kGreen, 158, 0.158}, {"Bran", kBlue, 682, 0.682}}});
  data.holds.push_back({3, 1250.5, {{"Hard red winter wheat", kBlue, 1250.5, 1.0}}});
  const StowDiagramGeometry g = StowDiagramGeometry::layout(data, kDocumentSize, fixedMeasure);
  const double stack = 496.128 - 187.904;

  const auto& first = g.holds[0];
  EXPECT_NEAR(first.layers[0].rect.bottom(), 496.128, 1e-9);
  EXPECT_NEAR(first.layers[0].rect.height(), 0.25 * stack, 1e-9);
  EXPECT_NEAR(first.layers[1].rect.bottom(), first.layers[0].rect.top(), 1e-9);
  EXPECT_NEAR(first.layers[1].rect.top(), 187.904, 1e-9);
  EXPECT_EQ(first.layers[0].colour, kGreen);
  ASSERT_TRUE(first.layers[0].chip);
  EXPECT_EQ(first.layers[0].chip->label.text, "Maize 250 mt");
  EXPECT_EQ(first.layers[1].chip->label.text, "Wheat 750 mt");
  EXPECT_EQ(first.total->text, "1000 mt");
  // The chip: text at 0.85 N centred on the layer, plate 0.35 x size wider on
  // each side and 0.35 x size higher in all, corners of 0.4 x size.
  const StowDiagramChip& chip = *first.layers[0].chip;
  const double size = 0.85 * 28.8;
  EXPECT_DOUBLE_EQ(chip.label.pixelSize, size);
  EXPECT_NEAR(chip.label.rect.center().x(), first.layers[0].rect.center().x(), 1e-9);
  EXPECT_NEAR(chip.label.rect.center().y(), first.layers[0].rect.center().y(), 1e-9);
  EXPECT_NEAR(chip.plate.width(), 0.6 * size * 12 + 0.7 * size, 1e-9);
  EXPECT_NEAR(chip.plate.height(), 1.2 * size + 0.35 * size, 1e-9);
  EXPECT_NEAR(chip.plate.center().y(), chip.label.rect.center().y(), 1e-9);
  EXPECT_NEAR(chip.radius, 0.4 * size, 1e-9);

  const auto& second = g.holds[1];
  EXPECT_TRUE(second.layers[0].chip);   // 49.32 px
  EXPECT_FALSE(second.layers[1].chip);  // 48.70 px
  EXPECT_TRUE(second.layers[2].chip);

  // Wider than 0.94 of the hold: cut with three full stops to fit.
  const auto& third = g.holds[2];
  ASSERT_TRUE(third.layers[0].chip);
  const QString cut = third.layers[0].chip->label.text;
  EXPECT_EQ(cut, "Hard red winter wheat 1250....");  // "1250." cut, then the full stops
  EXPECT_LE(0.6 * size * cut.size(), 0.94 * g.holdWidth);
  EXPECT_GT(0.6 * size * (cut.size() + 1), 0.94 * g.holdWidth);
  EXPECT_EQ(third.total->text, "1250.5 mt");
}

TEST(StowDiagramGeometry, LegendStopsAtTheFirstEntryThatWouldPassTheBowEnd) {
  StowDiagramData data;
  for (int i = 0; i < 20; ++i) {
    data.legend.push_back({QStringLiteral("Grade with a long name %1").arg(i, 2, 10, QLatin1Char('0')), kBlue});
  }
  const StowDiagramGeometry g = StowDiagramGeometry::layout(data, kDocumentSize, fixedMeasure);
  // Each name is 25 characters: 480 px at s = 32; entries start at 40, 593.6, 1147.2; the
  // fourth would end at 2222.4.
  ASSERT_EQ(g.legend.size(), 3u);
  const double starts[] = {40, 593.6, 1147.2};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(g.legend[i].swatch.left(), starts[i], 1e-9);
    EXPECT_NEAR(g.legend[i].swatch.width(), 28.8, 1e-9);
    EXPECT_NEAR(g.legend[i].swatch.center().y(), 32, 1e-9);
    EXPECT_NEAR(g.legend[i].name.rect.left(), starts[i] + 41.6, 1e-9);
    EXPECT_NEAR(g.legend[i].name.rect.center().y(), 32, 1e-9);
    EXPECT_EQ(g.legend[i].name.text, data.legend[i].name);
  }
  // An entry that ends exactly at the bow end is still drawn.
  StowDiagramData exact;
  exact.legend.push_back({QString(static_cast<qsizetype>((1960 - 81.6) / (0.6 * 32)), QLatin1Char('x')), kBlue});
  const double end = 81.6 + 0.6 * 32 * static_cast<double>(exact.legend[0].name.size());
  EXPECT_EQ(StowDiagramGeometry::layout(exact, kDocumentSize, fixedMeasure).legend.size(), end <= 1960 ? 1u : 0u);
}

TEST(StowDiagramGeometry, ManyHoldsNeverDrawANegativeWidth) {
  for (int count : {12, 40, 95, 96, 97, 100}) {
    StowDiagramData data;
    for (int no = 1; no <= count; ++no) {
      data.holds.push_back({no, 1000.0, {{"Wheat", kBlue, 600, 0.6}, {"Barley", kOrange, 400, 0.4}}});
    }
    for (const QSizeF size : {kDocumentSize, QSizeF(1000, 320)}) {
      const StowDiagramGeometry g = StowDiagramGeometry::layout(data, size, fixedMeasure);
      EXPECT_GE(g.holdWidth, 0) << count;
      for (const StowDiagramHoldShape& hold : g.holds) {
        EXPECT_GT(hold.box.width(), 0) << count;
        for (const StowDiagramLayerShape& layer : hold.layers) {
          EXPECT_GE(layer.rect.width(), 0) << count;
          EXPECT_GE(layer.rect.height(), 0) << count;
          if (layer.chip) {
            EXPECT_GT(layer.chip->label.rect.width(), 0) << count;
            EXPECT_LE(layer.chip->label.rect.width(), 0.94 * g.holdWidth + 1e-9) << count;
          }
        }
      }
      if (count >= 96) {
        EXPECT_TRUE(g.holds.empty()) << count;  // no room left: the ship alone
      } else {
        EXPECT_EQ(g.holds.size(), static_cast<std::size_t>(count));
      }
    }
    // Painting it neither fails nor draws outside the canvas.
    QImage image(400, 128, QImage::Format_RGB32);
    QPainter painter(&image);
    StowageDiagramPainter(std::make_shared<const StowDiagramData>(data)).paint(painter, QSizeF(400, 128));
  }
  // At 95 holds the width is positive but too narrow for even "..." in a chip.
  StowDiagramData narrow;
  for (int no = 1; no <= 95; ++no) narrow.holds.push_back({no, 1000.0, {{"Wheat", kBlue, 1000, 1.0}}});
  const StowDiagramGeometry g = StowDiagramGeometry::layout(narrow, kDocumentSize, fixedMeasure);
  EXPECT_GT(g.holdWidth, 0);
  EXPECT_FALSE(g.holds[0].layers[0].chip);
}

// Labels of one kind share one size, made smaller (not below 8 px) where the
// widest would run into its neighbours; those still too wide are left out.
TEST(StowDiagramGeometry, HoldLabelsShrinkRatherThanRunIntoTheirNeighbours) {
  for (int count : {5, 12, 20, 40}) {
    StowDiagramData data;
    for (int no = 1; no <= count; ++no) data.holds.push_back({no, 7398.5 + no, {}});
    const StowDiagramGeometry g = StowDiagramGeometry::layout(data, kDocumentSize, fixedMeasure);
    for (std::size_t i = 0; i < g.holds.size(); ++i) {
      for (const auto& label : {g.holds[i].number, g.holds[i].total}) {
        if (!label) {
          continue;
        }
        EXPECT_GE(label->pixelSize, 8) << count;
        EXPECT_LE(label->rect.width(), g.holdWidth + 0.5 * g.holdGap + 1e-9) << count;
        EXPECT_DOUBLE_EQ(label->pixelSize, (label->bold ? g.holds[0].number : g.holds[0].total)->pixelSize) << count;
        EXPECT_NEAR(label->rect.center().x(), g.holds[i].box.center().x(), 1e-9) << count;
      }
      if (i + 1 < g.holds.size() && g.holds[i].total && g.holds[i + 1].total) {
        EXPECT_GE(g.holds[i].total->rect.left() - g.holds[i + 1].total->rect.right(), 0.5 * g.holdGap - 1e-9) << count;
      }
    }
    if (count == 5) {  // room enough: the sizes stay N and 0.9 N
      EXPECT_DOUBLE_EQ(g.holds[0].number->pixelSize, 28.8);
      EXPECT_DOUBLE_EQ(g.holds[0].total->pixelSize, 0.9 * 28.8);
    }
    if (count == 12) {  // the totals are made smaller, "NO.12" still fits
      ASSERT_TRUE(g.holds[0].total);
      EXPECT_LT(g.holds[0].total->pixelSize, 0.9 * 28.8);
      EXPECT_DOUBLE_EQ(g.holds[11].number->pixelSize, 28.8);
    }
    if (count == 40) {  // too narrow to stay legible: left out
      EXPECT_FALSE(g.holds[0].total);
    }
  }
}

TEST(StowDiagramElider, CutsWithThreeFullStops) {
  const auto width = [](const QString& t) { return 10.0 * static_cast<double>(t.size()); };
  struct Case {
    const char* text;
    double maxWidth;
    const char* expected;
  };
  const Case cases[] = {
      {"Wheat", 50, "Wheat"}, {"Wheat", 49, "W..."}, {"Wheat 1250.5 mt", 100, "Wheat 1..."},
      {"Wheat", 30, "..."},   {"Wheat", 29, ""},     {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elideWithFullStops(QString::fromUtf8(c.text), c.maxWidth, width), c.expected)
        << c.text << " " << c.maxWidth;
  }
  // A character outside the basic plane is never split.
  EXPECT_EQ(elideWithFullStops(QStringLiteral("ab\U0001F6A2cdef"), 69, width), "ab...");
  // Nor is a flag (two characters outside the basic plane) or a keycap.
  EXPECT_EQ(elideWithFullStops(QStringLiteral("ab\U0001F1EC\U0001F1E7cd"), 79, width), "ab...");
  EXPECT_EQ(elideWithFullStops(QStringLiteral("ab1\uFE0F\u20E3cd"), 69, width), "ab...");
}

TEST(StowageDiagramPainter, RepaintsForAnotherDataObjectOnly) {
  auto data = std::make_shared<const StowDiagramData>();
  const StowageDiagramPainter old(data);
  EXPECT_FALSE(StowageDiagramPainter(data).shouldRepaint(old));  // rebuilt over the same object
  EXPECT_TRUE(StowageDiagramPainter(std::make_shared<const StowDiagramData>(*data)).shouldRepaint(old));
}

class StowageDiagramWidgetTest : public test::TidewickTest {};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(StowageDiagramWidgetTest, KeepsItsRatioAndRepaintsOnlyForNewData) {
  auto data = std::make_shared<const StowDiagramData>();
  StowageDiagram diagram(data);
  EXPECT_EQ(diagram.objectName(), "stowageDiagram");
  EXPECT_TRUE(diagram.hasHeightForWidth());
  EXPECT_TRUE(diagram.sizePolicy().hasHeightForWidth());
  EXPECT_EQ(diagram.heightForWidth(1000), 320);
  EXPECT_EQ(diagram.heightForWidth(2000), 640);
  EXPECT_EQ(diagram.heightForWidth(625), 200);

  PaintCounter counter;
  diagram.installEventFilter(&counter);
  diagram.resize(1000, 320);
  diagram.show();
  ASSERT_TRUE(test::waitUntil([&] { return counter.paints > 0; }));
  test::processEvents();

  counter.paints = 0;
  diagram.setData(data);
  test::processEvents();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(diagram.data(), data);

  auto next = std::make_shared<const StowDiagramData>(*data);
  diagram.setData(next);
  EXPECT_TRUE(test::waitUntil([&] { return counter.paints > 0; }));
  EXPECT_EQ(diagram.data(), next);
}

class StowDiagramPngTest : public test::TidewickTest {};

TEST_F(StowDiagramPngTest, RendersTheDocumentImage) {
  auto data = std::make_shared<StowDiagramData>();
  data->holds.push_back({1, 1000.0, {{"Maize", kGreen, 250, 0.25}, {"Wheat", kBlue, 750, 0.75}}});
  for (long long no = 2; no <= 5; ++no) data->holds.push_back({no, 0.0, {}});
  data->legend = {{"Wheat", kBlue}, {"Maize", kGreen}};

  const QByteArray png = test::awaitTask(renderStowageDiagramPng(data));
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  const QImage image = QImage::fromData(png, "PNG");
  ASSERT_EQ(image.size(), QSize(2000, 640));

  const auto at = [&](int x, int y) { return image.pixel(x, y) | 0xFF000000u; };
  EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);       // background
  EXPECT_EQ(at(1995, 630), 0xFFFFFFFFu);  // background below the bow
  EXPECT_EQ(at(1800, 300), 0xFFF5F7F8u);  // hull between the first hold and the bow
  EXPECT_EQ(at(200, 450), 0xFFCFD8DCu);   // stern block
  EXPECT_EQ(at(1470 + 10, 490), kGreen);  // bottom layer: a quarter of the stack
  EXPECT_EQ(at(1470 + 10, 425), kGreen);  //   its top edge is at 419.072
  EXPECT_EQ(at(1470 + 10, 413), kBlue);   // top layer: three quarters
  EXPECT_EQ(at(1470 + 10, 195), kBlue);
  EXPECT_EQ(at(1000, 300), 0xFFF5F7F8u);  // an empty hold shows the hull inside its box
  EXPECT_EQ(at(55, 32), kBlue);           // the first legend swatch
}

}  // namespace
