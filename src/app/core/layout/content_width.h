#pragma once
// Layout helpers every screen body uses on wide windows.

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tw {

// Holds one child at most 640 px wide, centred at the top; spans the width it
// is given and is as tall as its child.
class ContentWidth : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 640;
  explicit ContentWidth(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
};

// With wide false: the controls unchanged. With wide true: one row per pair,
// each control half the width, 12 px apart, tops aligned; an odd last control
// shares its row with an empty cell.
QList<QWidget*> twoColumnRows(const QList<QWidget*>& controls, bool wide);

// Fills layout (which holds nothing else) with twoColumnRows of the controls,
// first taking them out of the rows of an earlier call: a form switching
// between its wide and narrow arrangement as the window is resized.
void setTwoColumnRows(QVBoxLayout* layout, const QList<QWidget*>& controls, bool wide);

}  // namespace tw
