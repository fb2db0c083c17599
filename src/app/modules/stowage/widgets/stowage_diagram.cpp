#include "modules/stowage/widgets/stowage_diagram.h"

#include <QPainter>
#include <QSizePolicy>

#include <cmath>

namespace tw {

StowageDiagram::StowageDiagram(std::shared_ptr<const StowDiagramData> data, QWidget* parent)
    : QWidget(parent), painter_(std::move(data)) {
  setObjectName(QStringLiteral("stowageDiagram"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void StowageDiagram::setData(std::shared_ptr<const StowDiagramData> data) {
  StowageDiagramPainter next(std::move(data));
  if (!next.shouldRepaint(painter_)) return;
  painter_ = std::move(next);
  update();
}

int StowageDiagram::heightForWidth(int width) const { return static_cast<int>(std::lround(width / kAspectRatio)); }

QSize StowageDiagram::sizeHint() const { return QSize(1000, heightForWidth(1000)); }

void StowageDiagram::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter_.paint(painter, QSizeF(size()));
}

}  // namespace tw
