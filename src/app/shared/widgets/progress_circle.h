#pragma once
// A small spinning arc: the indeterminate progress circle of the sign-in,
// splash and update screens. It animates only while visible.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tw {

class ProgressCircle : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressCircle(int diameter = 36, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QSize sizeHint() const override { return QSize(diameter_, diameter_); }
  bool isAnimating() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int diameter_;
  int angle_ = 0;
  QColor color_;
  QTimer timer_;
};

}  // namespace tw
