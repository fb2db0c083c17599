#pragma once
// What the list tiles of the job modules share (a job, a past job, an area, a
// hold): the row they lay out, the chevron at their end, and the veil drawn
// over them while the pointer is on them or they have the focus.

#include "shell/elided_text_label.h"
#include "shell/pressable_row.h"

#include <QMargins>

class QHBoxLayout;
class QLabel;

namespace tw {

// A tile's title, "titleLabel": plain body text on one line, or wrapped over
// two when asked, cut with "…" beyond (a long job name never widens the
// tile). Change it with setFullText.
ElidedTextLabel* makeTileTitle(const QString& text, QWidget* parent, bool wrap);
// A tile's muted line under its title, "subtitleLabel": plain small text,
// wrapped over two lines at most, shown only when not empty.
ElidedTextLabel* makeTileSubtitle(const QString& text, QWidget* parent);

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

// The job modules' list tile, one entry of a list card: optional leading
// icon, title, muted subtitle (at most two lines), trailing widgets and a
// chevron. Click, Enter or Space emits clicked().
class JobListTile : public JobListTileBase {
  Q_OBJECT
 public:
  JobListTile(const QString& iconName, const QString& title, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);  // empty hides it
  // Added before the chevron, in call order.
  void addTrailing(QWidget* widget);
  ElidedTextLabel* titleLabel() const { return title_; }
  ElidedTextLabel* subtitleLabel() const { return subtitle_; }

 private:
  ElidedTextLabel* title_;
  ElidedTextLabel* subtitle_;
  QHBoxLayout* trailing_;
};

}  // namespace tw
