#pragma once
// A small spinning arc in the theme's primary colour: the busy mark inside
// buttons ("Save", "Sign out") and in the middle of a screen while it loads.
// It animates only while it is shown.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tw {

class BusyCircle : public QWidget {
  Q_OBJECT
 public:
  explicit BusyCircle(int diameter = 20, QWidget* parent = nullptr);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  QColor color_;
  int angle_ = 0;
};

}  // namespace tw
