#pragma once
// What a home screen shows in place of its content when loading failed: an
// error icon, "Could not load this screen", the error (at most 6 lines, cut
// with "…") and a "Retry" button that runs the screen's load again.

#include "shell/elided_text_label.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace tw {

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
