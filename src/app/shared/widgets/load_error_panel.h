#pragma once
// What a home screen shows in place of its content when loading failed: an
// error icon, "Could not load this screen", the error (at most 6 lines, cut
// with "…") and a "Retry" button that runs the screen's load again.

#include <QLabel>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tw {

// A word-wrapped label that shows at most maxLines lines and ends the last
// one with "…" when the text needs more.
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
  void refresh();

  QString full_;
  int maxLines_;
  bool elided_ = false;
};

class LoadErrorPanel : public QWidget {
  Q_OBJECT
 public:
  LoadErrorPanel(const QString& error, std::function<void()> onRetry, QWidget* parent = nullptr);

  ElidedTextLabel* errorLabel() const { return error_; }
  QPushButton* retryButton() const { return retry_; }

 private:
  ElidedTextLabel* error_;
  QPushButton* retry_;
  std::function<void()> onRetry_;
};

}  // namespace tw
