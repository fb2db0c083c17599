#pragma once
// One entry of the settings list: a leading icon, a title, a muted subtitle
// and, for entries that open another screen, a chevron. Clicking it (or Enter
// or Space while it has focus) emits clicked().

#include <QString>
#include <QWidget>

class QLabel;

namespace tw {

class SettingsTile : public QWidget {
  Q_OBJECT
 public:
  SettingsTile(const QString& iconName, const QString& title, const QString& subtitle, bool chevron,
               QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
  bool hovered_ = false;
};

}  // namespace tw
