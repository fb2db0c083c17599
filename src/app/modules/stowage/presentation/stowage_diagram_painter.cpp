#include "modules/stowage/presentation/stowage_diagram_painter.h"

#include "core/utils/outside_text.h"
#include "modules/stowage/presentation/stow_number_text.h"

#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <map>

namespace tw {
namespace {

constexpr std::uint32_t kOutline = 0xFF37474F;
constexpr std::uint32_t kHullFill = 0xFFF5F7F8;
constexpr std::uint32_t kMachineryFill = 0xFFCFD8DC;  // stern block and funnel
constexpr std::uint32_t kText = 0xFF212121;
const QString kEllipsis = QStringLiteral("...");
constexpr double kMinimumTextSize = 8;

QColor argb(std::uint32_t value, double opacity = 1.0) {
  QColor colour = QColor::fromRgba(value);
  if (opacity < 1.0) colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
  return colour;
}

QPen pen(const QColor& colour, double width) {
  QPen p(colour, width);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

StowDiagramLabel centredLabel(QString text, QPointF anchor, double pixelSize, bool bold,
                              const StowTextMeasure& measure) {
  const QSizeF box = measure(text, pixelSize, bold);
  return {std::move(text), pixelSize, bold,
          QRectF(anchor.x() - box.width() / 2, anchor.y() - box.height() / 2, box.width(), box.height())};
}

// The size at which every hold's label of one kind fits between its
// neighbours: the given size, or smaller down to 8 px.
double commonLabelSize(const std::vector<QString>& texts, double pixelSize, bool bold, double maxWidth,
                       const StowTextMeasure& measure) {
  double size = pixelSize;
  for (const QString& text : texts) {
    const double width = measure(text, pixelSize, bold).width();
    if (width > maxWidth) size = std::min(size, pixelSize * maxWidth / width);
  }
  return std::max(size, kMinimumTextSize);
}

// A hold's label at the common size; none when even that is too wide (a
// pixel is allowed for text widths that do not scale exactly with the size).
std::optional<StowDiagramLabel> holdLabel(const QString& text, QPointF anchor, double pixelSize, bool bold,
                                          double maxWidth, const StowTextMeasure& measure) {
  StowDiagramLabel label = centredLabel(text, anchor, pixelSize, bold, measure);
  if (label.rect.width() > maxWidth + 1) return std::nullopt;
  return label;
}

// The chip of a layer: its text at 0.85 N, cut to 0.94 of the hold width.
std::optional<StowDiagramChip> chipFor(const StowDiagramLayer& layer, QPointF anchor, double labelSize,
                                       double holdWidth, const StowTextMeasure& measure) {
  const double size = 0.85 * labelSize;
  const double maxWidth = 0.94 * holdWidth;
  QString text = layer.gradeName + QLatin1Char(' ') + stowTonnageText(layer.tonnageMt);
  if (measure(text, size, false).width() > maxWidth) {
    text = elideWithFullStops(text, maxWidth, [&](const QString& t) { return measure(t, size, false).width(); });
    if (text.isEmpty()) return std::nullopt;  // not even "..." fits
  }
  StowDiagramChip chip;
  chip.label = centredLabel(text, anchor, size, false, measure);
  const double padX = 0.35 * size;
  const double padY = 0.35 * size / 2;
  chip.plate = chip.label.rect.adjusted(-padX, -padY, padX, padY);
  chip.radius = 0.4 * size;
  return chip;
}

// The outline of a rectangle: a stroke of the given width centred on its
// edges with mitred corners, filled as four strips that do not overlap (a
// translucent colour blends once everywhere). Stroking rectangles through the
// path stroker costs several times more, and the grid repaints on every keystroke.
void strokeRect(QPainter& painter, const QRectF& rect, const QColor& colour, double width) {
  const double half = width / 2;
  const QRectF outer = rect.adjusted(-half, -half, half, half);
  const QRectF inner = rect.adjusted(half, half, -half, -half);
  if (inner.width() <= 0 || inner.height() <= 0) {
    painter.fillRect(outer, colour);
    return;
  }
  painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), width), colour);
  painter.fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), width), colour);
  painter.fillRect(QRectF(outer.left(), inner.top(), width, inner.height()), colour);
  painter.fillRect(QRectF(inner.right(), inner.top(), width, inner.height()), colour);
}

void drawLabel(QPainter& painter, const StowDiagramLabel& label) {
  painter.setFont(StowageDiagramPainter::font(label.pixelSize, label.bold, painter.device()));
  painter.setPen(argb(kText));
  painter.drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, label.text);
}

}  // namespace

QString elideWithFullStops(const QString& text, double maxWidth, const std::function<double(const QString&)>& width) {
  if (width(text) <= maxWidth) return text;
  if (width(kEllipsis) > maxWidth) return QString();
  // Longest prefix that fits with the full stops: widths grow with the length.
  qsizetype low = 0;
  qsizetype high = text.size();
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (width(text.left(mid) + kEllipsis) <= maxWidth) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return cutAtCharacterBoundary(text, low) + kEllipsis;  // never inside a character
}

StowDiagramGeometry StowDiagramGeometry::layout(const StowDiagramData& data, QSizeF size,
                                                const StowTextMeasure& measure) {
  StowDiagramGeometry g;
  const double W = size.width();
  const double H = size.height();
  g.size = size;
  g.x0 = 0.02 * W;
  g.x1 = W - g.x0;
  g.hullLength = g.x1 - g.x0;
  g.superstructureHeight = 0.16 * H;
  g.deckY = 0.1 * H + g.superstructureHeight;
  g.hullDepth = 0.56 * H;
  g.waterlineY = g.deckY + 0.75 * g.hullDepth;
  g.keelY = g.deckY + g.hullDepth;
  g.bowLength = 0.11 * g.hullLength;
  g.sternLength = 0.13 * g.hullLength;
  g.outlineStroke = std::max(1.0, 0.006 * H);
  g.waterlineStroke = std::max(1.0, 0.005 * H);
  g.labelSize = std::max(kMinimumTextSize, 0.045 * H);
  g.legendTextSize = std::max(kMinimumTextSize, 0.05 * H);

  const double x0 = g.x0, x1 = g.x1, deck = g.deckY, keel = g.keelY, D = g.hullDepth;
  const double m = g.bowLength, r = g.sternLength, e = g.superstructureHeight;

  g.waterline = QLineF(0.35 * x0, g.waterlineY, W - 0.35 * x0, g.waterlineY);

  g.hull.moveTo(x0, deck);
  g.hull.lineTo(x1, deck);
  g.hull.quadTo(x1 - 0.08 * m, g.waterlineY, x1 - 0.45 * m, keel);
  g.hull.lineTo(x0 + 0.3 * r, keel);
  g.hull.quadTo(x0 + 0.03 * r, keel - 0.12 * D, x0, deck);
  g.hull.closeSubpath();

  g.sternBlock = QRectF(QPointF(x0, deck), QPointF(x0 + r, keel));
  const double superWidth = 0.65 * r;
  const double superHeight = 0.85 * e;
  g.superstructure = QRectF(x0 + 0.12 * r, deck - superHeight, superWidth, superHeight);
  for (int i = 0; i < 3; ++i) {
    g.windows[static_cast<std::size_t>(i)] =
        QRectF(g.superstructure.left() + (0.15 + 0.28 * i) * superWidth, g.superstructure.top() + 0.25 * superHeight,
               0.16 * superWidth, 0.12 * superHeight);
  }
  const double funnelTop = g.superstructure.top() + e / 4;
  g.funnel = QRectF(g.superstructure.right() + 0.05 * r, funnelTop, 0.35 * superWidth, deck - funnelTop);

  const auto n = static_cast<double>(data.holds.size());
  if (n > 0) {
    g.holdGap = 0.008 * g.hullLength;
    g.holdWidth = std::max(0.0, (x1 - m - (x0 + r) - (n - 1) * g.holdGap) / n);
  }
  if (g.holdWidth > 0) {
    const double w = g.holdWidth;
    const double top = deck + 0.06 * D;
    const double bottom = keel - 0.08 * D;
    const double stack = bottom - top;
    const double N = g.labelSize;
    g.holds.reserve(data.holds.size());
    // Half a gap stays free between the labels of neighbouring holds; each kind
    // of label keeps one size for all holds.
    const double labelWidth = w + 0.5 * g.holdGap;
    std::vector<QString> numbers, totals;
    for (const StowDiagramHold& hold : data.holds) {
      numbers.push_back(QStringLiteral("NO.%1").arg(hold.holdNo));
      totals.push_back(hold.totalMt > 0 ? stowTonnageText(hold.totalMt) : QStringLiteral("-"));
    }
    const double numberSize = commonLabelSize(numbers, N, true, labelWidth, measure);
    const double totalSize = commonLabelSize(totals, 0.9 * N, false, labelWidth, measure);
    for (std::size_t i = 0; i < data.holds.size(); ++i) {
      const StowDiagramHold& hold = data.holds[i];
      const double right = x1 - m - static_cast<double>(i) * (w + g.holdGap);
      StowDiagramHoldShape shape;
      shape.box = QRectF(right - w, top, w, stack);
      double y = bottom;
      for (const StowDiagramLayer& layer : hold.layers) {
        const double h = layer.fraction * stack;
        StowDiagramLayerShape out{QRectF(right - w, y - h, w, h), layer.colour, std::nullopt};
        if (h >= 1.7 * N) out.chip = chipFor(layer, out.rect.center(), N, w, measure);
        shape.layers.push_back(std::move(out));
        y -= h;
      }
      const double centreX = right - w / 2;
      shape.number =
          holdLabel(numbers[i], QPointF(centreX, keel + 0.28 * (H - keel)), numberSize, true, labelWidth, measure);
      shape.total =
          holdLabel(totals[i], QPointF(centreX, keel + 0.68 * (H - keel)), totalSize, false, labelWidth, measure);
      g.holds.push_back(std::move(shape));
    }
  }

  const double s = g.legendTextSize;
  const double rowY = 0.05 * H;
  double x = x0;
  for (const StowDiagramLegendEntry& entry : data.legend) {
    const double textLeft = x + 0.9 * s + 0.4 * s;
    const QSizeF box = measure(entry.name, s, false);
    if (textLeft + box.width() > x1) break;
    StowDiagramLegendShape shape;
    shape.swatch = QRectF(x, rowY - 0.45 * s, 0.9 * s, 0.9 * s);
    shape.colour = entry.colour;
    shape.name = {entry.name, s, false, QRectF(textLeft, rowY - box.height() / 2, box.width(), box.height())};
    g.legend.push_back(std::move(shape));
    x = textLeft + box.width() + s;
  }
  return g;
}

StowageDiagramPainter::StowageDiagramPainter(std::shared_ptr<const StowDiagramData> data) : data_(std::move(data)) {}

QFont StowageDiagramPainter::font(double pixelSize, bool bold, const QPaintDevice* device) {
  QFont font = QGuiApplication::font();
  const int dpi = device ? device->logicalDpiY() : 96;
  font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
  font.setBold(bold);
  return font;
}

StowTextMeasure StowageDiagramPainter::measureOn(const QPaintDevice* device) {
  // One metrics object per size and weight for the layout of one paint.
  auto metrics = std::make_shared<std::map<std::pair<double, bool>, QFontMetricsF>>();
  return [device, metrics](const QString& text, double pixelSize, bool bold) {
    auto it = metrics->find({pixelSize, bold});
    if (it == metrics->end()) {
      QFont f = font(pixelSize, bold, device);
      it = metrics->emplace(std::pair(pixelSize, bold), device ? QFontMetricsF(f, device) : QFontMetricsF(f)).first;
    }
    return QSizeF(it->second.horizontalAdvance(text), it->second.height());
  };
}

void StowageDiagramPainter::paint(QPainter& painter, QSizeF size) const {
  static const StowDiagramData kEmpty;
  const StowDiagramData& data = data_ ? *data_ : kEmpty;
  const StowDiagramGeometry g = StowDiagramGeometry::layout(data, size, measureOn(painter.device()));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QPen outline = pen(argb(kOutline), g.outlineStroke);

  painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

  painter.setPen(pen(argb(kOutline, 0.85), g.waterlineStroke));
  painter.drawLine(g.waterline);

  painter.fillPath(g.hull, argb(kHullFill));
  painter.save();
  painter.setClipPath(g.hull);
  painter.fillRect(g.sternBlock, argb(kMachineryFill));
  painter.restore();
  painter.strokePath(g.hull, outline);

  const QColor outlineColour = argb(kOutline);
  painter.fillRect(g.superstructure, argb(kHullFill));
  strokeRect(painter, g.superstructure, outlineColour, g.outlineStroke);
  for (const QRectF& window : g.windows) painter.fillRect(window, outlineColour);

  painter.fillRect(g.funnel, argb(kMachineryFill));
  strokeRect(painter, g.funnel, outlineColour, g.outlineStroke);

  const QColor layerFrame = argb(kOutline, 0.6);
  for (const StowDiagramHoldShape& hold : g.holds) {
    for (const StowDiagramLayerShape& layer : hold.layers) {
      painter.fillRect(layer.rect, argb(layer.colour));
      strokeRect(painter, layer.rect, layerFrame, 0.6 * g.outlineStroke);
    }
    for (const StowDiagramLayerShape& layer : hold.layers) {
      if (!layer.chip) continue;
      painter.setPen(Qt::NoPen);
      painter.setBrush(argb(0xFFFFFFFF, 0.88));
      painter.drawRoundedRect(layer.chip->plate, layer.chip->radius, layer.chip->radius);
      drawLabel(painter, layer.chip->label);
    }
    strokeRect(painter, hold.box, outlineColour, g.outlineStroke);
    if (hold.number) drawLabel(painter, *hold.number);
    if (hold.total) drawLabel(painter, *hold.total);
  }

  for (const StowDiagramLegendShape& entry : g.legend) {
    painter.fillRect(entry.swatch, argb(entry.colour));
    strokeRect(painter, entry.swatch, outlineColour, g.outlineStroke);
    drawLabel(painter, entry.name);
  }
  painter.restore();
}

}  // namespace tw
