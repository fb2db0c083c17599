#pragma once
// The ship-profile diagram: a side view of the hull with the holds in a row
// from the bow aft, each filled with its grades' layers (bottom first) and
// chips naming them, the hold numbers and totals under the keel, and a legend
// of the grades along the top. Every length derives from the canvas size.
//
// StowDiagramGeometry::layout places everything as a pure function of the
// data, the size and a text measure; the painter draws that layout.

#include "modules/stowage/presentation/stow_diagram_data.h"

#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tw {

// The size of one line of text at a pixel size, in the diagram's typeface.
using StowTextMeasure = std::function<QSizeF(const QString& text, double pixelSize, bool bold)>;

// A single line of text centred on its anchor: rect is the text's own box.
struct StowDiagramLabel {
  QString text;
  double pixelSize = 0;
  bool bold = false;
  QRectF rect;
};

// A rounded white plate behind a layer's name and tonnage.
struct StowDiagramChip {
  QRectF plate;
  double radius = 0;
  StowDiagramLabel label;
};

struct StowDiagramLayerShape {
  QRectF rect;
  std::uint32_t colour = 0;
  std::optional<StowDiagramChip> chip;  // none when the layer is too low or too narrow
};

struct StowDiagramHoldShape {
  QRectF box;
  std::vector<StowDiagramLayerShape> layers;  // bottom first
  // "NO.3" and "1250.5 mt" (or "-"), each made smaller where it would run into
  // the neighbouring holds' labels, and left out below 8 px.
  std::optional<StowDiagramLabel> number;
  std::optional<StowDiagramLabel> total;
};

struct StowDiagramLegendShape {
  QRectF swatch;
  std::uint32_t colour = 0;
  StowDiagramLabel name;
};

struct StowDiagramGeometry {
  QSizeF size;
  double x0 = 0;                    // side margin (stern end)
  double x1 = 0;                    // bow end
  double hullLength = 0;            // L
  double superstructureHeight = 0;  // e
  double deckY = 0;
  double hullDepth = 0;  // D
  double waterlineY = 0;
  double keelY = 0;
  double bowLength = 0;    // m
  double sternLength = 0;  // r
  double outlineStroke = 0;
  double waterlineStroke = 0;
  double labelSize = 0;       // N
  double legendTextSize = 0;  // s

  QLineF waterline;
  QPainterPath hull;
  QRectF sternBlock;
  QRectF superstructure;
  std::array<QRectF, 3> windows;
  QRectF funnel;

  double holdGap = 0;
  double holdWidth = 0;  // never negative; 0 when the holds do not fit, and then none is drawn
  std::vector<StowDiagramHoldShape> holds;
  std::vector<StowDiagramLegendShape> legend;  // the entries that fit before the bow end

  static StowDiagramGeometry layout(const StowDiagramData& data, QSizeF size, const StowTextMeasure& measure);
};

// The longest start of text that, followed by "...", is at most maxWidth wide
// (the text itself when it fits); empty when not even "..." fits.
QString elideWithFullStops(const QString& text, double maxWidth, const std::function<double(const QString&)>& width);

class StowageDiagramPainter {
 public:
  explicit StowageDiagramPainter(std::shared_ptr<const StowDiagramData> data);

  // Draws the whole diagram into (0, 0)-(size).
  void paint(QPainter& painter, QSizeF size) const;
  // True exactly when old holds a different data object (identity, not contents).
  bool shouldRepaint(const StowageDiagramPainter& old) const { return old.data_ != data_; }
  const std::shared_ptr<const StowDiagramData>& data() const { return data_; }

  // The toolkit's default typeface at a pixel size on a device.
  static QFont font(double pixelSize, bool bold, const QPaintDevice* device);
  // Text measured with font() on the device.
  static StowTextMeasure measureOn(const QPaintDevice* device);

 private:
  std::shared_ptr<const StowDiagramData> data_;
};

}  // namespace tw
