#pragma once
// One square hub card: the module's icon (48 px, primary colour), its title
// and, when there is one, its status line in small primary type. The whole
// card is one button.

#include <QAbstractButton>
#include <QString>

#include <optional>

class QLabel;

namespace tw {

class ModuleCard : public QAbstractButton {
  Q_OBJECT
 public:
  ModuleCard(const QString& moduleId, const QString& title, const QString& iconName, QWidget* parent = nullptr);

  // "draft_survey" -> "draftSurveyCard".
  static QString objectNameFor(const QString& moduleId);

  const QString& moduleId() const { return moduleId_; }
  void setBadge(const std::optional<QString>& badge);
  QLabel* badgeLabel() const { return badge_; }
  QLabel* titleLabel() const { return title_; }

  QSize sizeHint() const override { return {200, 200}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString moduleId_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* badge_;
};

}  // namespace tw
