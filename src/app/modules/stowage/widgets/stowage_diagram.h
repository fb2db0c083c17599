#pragma once
// The ship-profile diagram on screen: as wide as it is given, 3.125 times as
// wide as high, painted with StowageDiagramPainter.

#include "modules/stowage/presentation/stowage_diagram_painter.h"

#include <QWidget>

#include <memory>

namespace tw {

class StowageDiagram : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kAspectRatio = 3.125;  // 2000 : 640

  explicit StowageDiagram(std::shared_ptr<const StowDiagramData> data = {}, QWidget* parent = nullptr);

  // Repaints only when handed a different data object: build a new one
  // whenever the rows change.
  void setData(std::shared_ptr<const StowDiagramData> data);
  const std::shared_ptr<const StowDiagramData>& data() const { return painter_.data(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StowageDiagramPainter painter_;
};

}  // namespace tw
