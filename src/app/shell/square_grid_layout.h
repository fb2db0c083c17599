#pragma once
// A layout of square cells: a fixed number of columns, the cells as wide as
// the columns allow and as tall as they are wide, in insertion order, with
// the same gap across and down. Its height follows its width, so it sits in
// scrolling forms and scroll areas alike.

#include <QLayout>
#include <QList>

namespace tw {

class SquareGridLayout : public QLayout {
  Q_OBJECT
 public:
  SquareGridLayout(int columns, int spacing, QWidget* parent = nullptr);
  ~SquareGridLayout() override;

  void addItem(QLayoutItem* item) override;
  // Puts widget at index (moving it when it is already in the layout).
  void insertWidget(int index, QWidget* widget);
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int indexOfWidget(const QWidget* widget) const;

  int columns() const { return columns_; }
  int gap() const { return gap_; }
  // The side of one cell for a layout this wide.
  int cellSide(int width) const;

  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int visibleCount() const;

  QList<QLayoutItem*> items_;
  int columns_;
  int gap_;
};

}  // namespace tw
