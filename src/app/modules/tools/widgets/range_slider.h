#pragma once
// A slider with two handles over the steps 0..steps: the start and end of a
// range that cannot cross. Drag a handle with the mouse (a press on the
// track takes the nearer handle), or move the focused handle with the arrow
// keys, Home and End; Tab passes from the start handle to the end handle.

#include <QWidget>

namespace tw {

class RangeSlider : public QWidget {
  Q_OBJECT

 public:
  enum class Handle { start, end };

  explicit RangeSlider(QWidget* parent = nullptr);

  // Sets the number of steps (at least 1) and both handles, clamped so that
  // start <= end; emits nothing.
  void setSteps(int steps);
  void setValues(int start, int end);

  int steps() const { return steps_; }
  int startValue() const { return start_; }
  int endValue() const { return end_; }
  Handle activeHandle() const { return active_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The centre of a handle in the widget.
  QPoint handleCentre(Handle handle) const;

 Q_SIGNALS:
  // The user moved a handle.
  void valuesChanged(int start, int end);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  static constexpr int kHandleRadius = 9;

  int trackLeft() const;
  int trackRight() const;
  int xForValue(int value) const;
  int valueForX(int x) const;
  // Moves the given handle to value (kept on its side of the other one).
  void moveHandle(Handle handle, int value);

  int steps_ = 1;
  int start_ = 0;
  int end_ = 1;
  Handle active_ = Handle::start;
  bool dragging_ = false;
};

}  // namespace tw
