#pragma once
// Moving the rows of a vertical list by their drag handles. Press a handle,
// drag it up or down (a line shows where the row will land) and release: the
// owner is told the row's index and the index it lands at, counted among the
// rows without the moved one, so the row ends exactly there. The owner
// reorders its data and rebuilds the rows; nothing here moves a widget.
//
//   auto* reorder = new DragReorder(listWidget, [this](int from, int to) { moveRow(from, to); });
//   reorder->addRow(row, handle);   // in list order, after clear() on a rebuild

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QFrame;
class QWidget;

namespace tw {

class DragReorder final : public QObject {
  Q_OBJECT
 public:
  using Move = std::function<void(int from, int to)>;

  // container: the widget whose layout holds the rows.
  DragReorder(QWidget* container, Move onMove);

  // Appends a row; dragging handle moves it.
  void addRow(QWidget* row, QWidget* handle);
  // Forgets every row (before the list is rebuilt).
  void clear();
  int rowCount() const { return static_cast<int>(rows_.size()); }

  // Where a row dropped at y lands: the number of other rows whose vertical
  // centre lies above y. centres are the rows' centres in list order.
  static int dropIndex(const QList<int>& centres, int dragged, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QPointer<QWidget> row;
    QPointer<QWidget> handle;
  };
  int indexOfHandle(const QObject* handle) const;
  QList<int> centres() const;
  void showIndicator(int landing);
  void finish(int y);

  QWidget* container_;
  Move onMove_;
  QList<Row> rows_;
  QFrame* indicator_;
  int dragged_ = -1;
  int pressY_ = 0;
  bool dragging_ = false;
};

}  // namespace tw
