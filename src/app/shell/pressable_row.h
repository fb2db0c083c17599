#pragma once
// A row or card that acts as one button: a left click released inside it, or
// Enter, Return or Space while it has the focus, emits clicked(). It takes the
// focus from Tab and from a click (Qt::StrongFocus) and tracks the pointer
// hovering it. Unless a subclass draws its own shade in paintEvent, it draws
// the kit's focus mark: a ring in the primary colour along its rounded edge
// (setFocusRingRadius for the edge's radius).

#include <QWidget>

class QKeyEvent;
class QPainter;

namespace tw {

// Enter, Return or Space, without modifiers (the keypad's aside) and not
// repeated: the keys that press a focused row, card or tile.
bool isPressKey(const QKeyEvent& event);

// The kit's focus mark: a 2 px ring in the primary colour just inside rect,
// its corners rounded by cornerRadius.
void paintFocusRing(QPainter& painter, const QRect& rect, double cornerRadius);

class PressableRow : public QWidget {
  Q_OBJECT
 public:
  explicit PressableRow(QWidget* parent = nullptr);

  // The corner radius of the focus ring (12 unless set).
  void setFocusRingRadius(int radius) { focusRingRadius_ = radius; }

 Q_SIGNALS:
  void clicked();

 protected:
  bool isHovered() const { return hovered_; }

  // The kit's shade of a pressable row, for a subclass's paintEvent: while
  // hovered or focused a veil of the text colour (stronger with the focus)
  // over the rounded shape (radius 0: square corners), and with focusRing the
  // keyboard's ring in the primary colour inside its edge.
  void paintPressShade(QPainter& painter, int radius = 12, bool focusRing = true) const;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The keyboard's ring in the primary colour, just inside the rounded edge.
  void paintFocusRing(QPainter& painter, int radius) const;

  bool hovered_ = false;
  int focusRingRadius_ = 12;
};

}  // namespace tw
