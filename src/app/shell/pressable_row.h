#pragma once
// A row that acts as one button: a left click released inside it, or Enter,
// Return or Space while it has focus, emits clicked(). It tracks the pointer
// hovering it; subclasses draw their own hover and focus shade in paintEvent.

#include <QWidget>

namespace tw {

class PressableRow : public QWidget {
  Q_OBJECT
 public:
  explicit PressableRow(QWidget* parent = nullptr) : QWidget(parent) {}

 Q_SIGNALS:
  void clicked();

 protected:
  bool isHovered() const { return hovered_; }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

}  // namespace tw
