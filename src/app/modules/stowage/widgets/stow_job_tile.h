#pragma once
// One stowage job in a list: its name, a muted line of vessel and port (both
// plain text) and trailing controls (icon buttons or a chevron). Clicking it,
// or Enter or Space while it has focus, emits clicked().

#include "shell/pressable_row.h"

#include <QString>

class QHBoxLayout;
class QLabel;

namespace tw {

class StowJobTile : public PressableRow {
  Q_OBJECT
 public:
  StowJobTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  // Appends a control at the right end of the row.
  void addTrailing(QWidget* widget);
  // Appends the forward chevron.
  void addChevron();

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* row_;
  QLabel* title_;
  QLabel* subtitle_;
};

}  // namespace tw
