#pragma once
// A label for a value of any length: it wraps between words, or inside a word
// too long for a line (a name without blanks, a long figure), and cuts the
// text with "…" after a few lines, so a long value never widens its card or
// row and pushes the controls beside it off the window. The kit's tiles,
// cards and title bars use it; so does any screen that shows a stored text.

#include <QLabel>

namespace tw {

// A word-wrapped label that shows at most maxLines lines and ends the last
// one with "…" when the text needs more. Set its text with setFullText: the
// text QLabel shows is the cut one.
class ElidedTextLabel : public QLabel {
  Q_OBJECT
 public:
  ElidedTextLabel(const QString& text, int maxLines, QWidget* parent = nullptr);
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  bool isElided() const { return elided_; }
  // Lines the shown text takes at the label's current width.
  int shownLineCount() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString elidedFor(int width, bool* elided, int* lines) const;
  int lineHeight() const;
  void refresh();

  QString full_;
  int maxLines_;
  bool elided_ = false;
};

}  // namespace tw
