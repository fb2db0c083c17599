#pragma once
// One entry of the settings list: a leading icon, a title, a muted subtitle
// and, for entries that open another screen, a chevron. Clicking it (or Enter
// or Space while it has focus) emits clicked().

#include <QString>
#include <QWidget>

#include "shell/pressable_row.h"

class QLabel;

namespace tw {

class SettingsTile : public PressableRow {
  Q_OBJECT
 public:
  SettingsTile(const QString& iconName, const QString& title, const QString& subtitle, bool chevron,
               QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
};

}  // namespace tw
