#include "shell/square_grid_layout.h"

#include <QWidget>
#include <QWidgetItem>

namespace tw {

SquareGridLayout::SquareGridLayout(int columns, int spacing, QWidget* parent)
    : QLayout(parent), columns_(std::max(1, columns)), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

SquareGridLayout::~SquareGridLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void SquareGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

void SquareGridLayout::insertWidget(int index, QWidget* widget) {
  const int existing = indexOfWidget(widget);
  QLayoutItem* item = nullptr;
  if (existing >= 0) {
    item = items_.takeAt(existing);
  } else {
    addChildWidget(widget);
    item = new QWidgetItem(widget);
  }
  items_.insert(std::clamp(index, 0, static_cast<int>(items_.size())), item);
  invalidate();
}

QLayoutItem* SquareGridLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* SquareGridLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

int SquareGridLayout::indexOfWidget(const QWidget* widget) const {
  for (int i = 0; i < items_.size(); ++i) {
    if (items_[i]->widget() == widget) return i;
  }
  return -1;
}

int SquareGridLayout::visibleCount() const {
  int n = 0;
  for (const QLayoutItem* item : items_) {
    if (!item->isEmpty()) ++n;
  }
  return n;
}

int SquareGridLayout::cellSide(int width) const {
  const QMargins m = contentsMargins();
  const int inner = width - m.left() - m.right();
  return std::max(0, (inner - gap_ * (columns_ - 1)) / columns_);
}

int SquareGridLayout::heightForWidth(int width) const {
  const int n = visibleCount();
  const QMargins m = contentsMargins();
  if (n == 0) return m.top() + m.bottom();
  const int rows = (n + columns_ - 1) / columns_;
  return m.top() + m.bottom() + rows * cellSide(width) + (rows - 1) * gap_;
}

QSize SquareGridLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  const int width = m.left() + m.right() + columns_ * 120 + (columns_ - 1) * gap_;
  return {width, heightForWidth(width)};
}

QSize SquareGridLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right() + columns_ * 24 + (columns_ - 1) * gap_, 0};
}

void SquareGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QMargins m = contentsMargins();
  const int side = cellSide(rect.width());
  int index = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const int row = index / columns_, column = index % columns_;
    item->setGeometry(
        QRect(rect.x() + m.left() + column * (side + gap_), rect.y() + m.top() + row * (side + gap_), side, side));
    ++index;
  }
}

}  // namespace tw
