/*
 * Turns mouse events on the row handles into one report of a move. addRow puts this object on each
 * handle as an event filter. A left press picks the row, movement past the platform's drag
 * distance starts the drag and places the line, and the release passes its y to finish, which
 * works out the landing index and queues the owner's callback. dragged_ is -1 while no press is
 * being followed.
 */
#include "shared/widgets/drag_reorder.h"

#include "shell/theme.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace tw {

DragReorder::DragReorder(QWidget* container, Move onMove)
    : QObject(container), container_(container), onMove_(std::move(onMove)), indicator_(new QFrame(container)) {
  indicator_->setObjectName(QStringLiteral("dropIndicatorFrame"));
  indicator_->setFixedHeight(2);
  indicator_->setStyleSheet(QStringLiteral("background: %1;").arg(colors().primary.name()));
  indicator_->hide();
}

void DragReorder::addRow(QWidget* row, QWidget* handle) {
  rows_.append(Row{row, handle});
  handle->installEventFilter(this);
  handle->setCursor(Qt::OpenHandCursor);
}

void DragReorder::clear() {
  for (const Row& row : rows_)
    if (row.handle) row.handle->removeEventFilter(this);
  rows_.clear();
  dragged_ = -1;
  dragging_ = false;
  indicator_->hide();
}

// With centres 10, 30, 50, 70 and row 1 dragged, y = 60 lies below 10 and 50 and gives 2. At y =
// 35 only 10 counts, which gives 1, the row's own index, and finish reports no move.
int DragReorder::dropIndex(const QList<int>& centres, int dragged, int y) {
  int landing = 0;
  for (int i = 0; i < centres.size(); ++i)
    if (i != dragged && centres[i] < y) ++landing;
  return landing;
}

int DragReorder::indexOfHandle(const QObject* handle) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].handle == handle) return i;
  return -1;
}

QList<int> DragReorder::centres() const {
  QList<int> centres;
  // A row whose widget is gone still takes a slot, so positions here keep matching the indices in
  // rows_.
  for (const Row& row : rows_) centres.append(row.row ? row.row->geometry().center().y() : 0);
  return centres;
}

void DragReorder::showIndicator(int landing) {
  // The line goes between the rows that will lie above and below the moved one.
  QList<QWidget*> others;
  for (int i = 0; i < rows_.size(); ++i)
    if (i != dragged_ && rows_[i].row) others.append(rows_[i].row);
  if (others.isEmpty()) return;
  // Landing after the last row leaves no row to sit above, so the line goes to that row's bottom
  // edge instead.
  const int y = landing < others.size() ? others[landing]->geometry().top() : others.last()->geometry().bottom();
  indicator_->setGeometry(0, std::max(0, y - 1), container_->width(), 2);
  indicator_->raise();
  indicator_->show();
}

void DragReorder::finish(int y) {
  const int from = dragged_;
  const bool moved = dragging_;
  // Reset before the early return, so that a plain click also ends the press.
  dragged_ = -1;
  dragging_ = false;
  indicator_->hide();
  if (!moved || from < 0) return;
  const int to = dropIndex(centres(), from, y);
  // Queued: the owner rebuilds the rows, the pressed handle among them.
  if (to != from && onMove_)
    QMetaObject::invokeMethod(
        this, [this, from, to]() { onMove_(from, to); }, Qt::QueuedConnection);
}

bool DragReorder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      dragged_ = indexOfHandle(watched);
      // Mapped through global coordinates because the event's own position is relative to the
      // handle, and pressY_ must compare with later moves in the container.
      pressY_ = container_->mapFromGlobal(mouse->globalPosition().toPoint()).y();
      dragging_ = false;
      return dragged_ >= 0;
    }
    case QEvent::MouseMove: {
      if (dragged_ < 0) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int y = container_->mapFromGlobal(mouse->globalPosition().toPoint()).y();
      if (!dragging_ && std::abs(y - pressY_) >= QApplication::startDragDistance()) {
        dragging_ = true;
        if (auto* handle = qobject_cast<QWidget*>(watched)) handle->setCursor(Qt::ClosedHandCursor);
      }
      if (dragging_) showIndicator(dropIndex(centres(), dragged_, y));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (dragged_ < 0) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (auto* handle = qobject_cast<QWidget*>(watched)) handle->setCursor(Qt::OpenHandCursor);
      finish(container_->mapFromGlobal(mouse->globalPosition().toPoint()).y());
      return true;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tw
