#pragma once
// The module's card rows: a rounded card acting as one button, with an
// optional icon, a title, an optional muted line beneath it, an optional
// count or text at its end and a chevron. Job cards, workspace rows and
// tiles use it.

#include "shell/pressable_row.h"

#include <QString>

class QLabel;

namespace tw {
class ElidedTextLabel;
}

namespace tw::coil {

class CardRow final : public PressableRow {
  Q_OBJECT
 public:
  CardRow(const QString& iconName, const QString& title, const QString& objectName, QWidget* parent = nullptr,
          const QString& subtitle = {});

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  // The count or text shown before the chevron.
  void setTrailingText(const QString& text);
  void setCount(int count) { setTrailingText(QString::number(count)); }

  ElidedTextLabel* titleLabel() const { return title_; }
  ElidedTextLabel* subtitleLabel() const { return subtitle_; }
  QLabel* countLabel() const { return trailing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedTextLabel* title_;
  ElidedTextLabel* subtitle_;
  QLabel* trailing_;
};

}  // namespace tw::coil
