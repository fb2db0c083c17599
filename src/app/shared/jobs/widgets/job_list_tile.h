#pragma once
// What the list tiles of the job modules share (a job, a past job, an area, a
// hold): the row they lay out, the chevron at their end, and the veil drawn
// over them while the pointer is on them or they have the focus.

#include "shell/pressable_row.h"

#include <QMargins>

class QHBoxLayout;
class QLabel;

namespace tw {

class JobListTileBase : public PressableRow {
  Q_OBJECT
 public:
  // How the veil is drawn: with the primary ring while focused or not, and
  // whether a disabled tile stays unveiled.
  struct Veil {
    bool focusRing = true;
    bool skipWhenDisabled = false;
  };

 protected:
  // A pointing hand, the focus from Tab and clicks, the least height, and the
  // row holding the tile's parts.
  JobListTileBase(int minimumHeight, const QMargins& margins, int spacing, Veil veil, QWidget* parent);

  QHBoxLayout* row() const { return row_; }
  // The forward chevron, 24 px, at the row's end.
  QLabel* addChevron(bool fixedSize = true);

  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* row_;
  Veil veil_;
};

}  // namespace tw
