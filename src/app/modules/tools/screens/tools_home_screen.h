#pragma once
// The tools home: one square card per registered tool in two columns; a tap
// pushes the tool's screen as an unnamed page.

#include <QList>
#include <QWidget>

namespace tw {

class ModuleCard;
class ScreenFrame;

class ToolsHomeScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ToolsHomeScreen(QWidget* parent = nullptr);

  // The cards in registry order.
  const QList<ModuleCard*>& cards() const { return cards_; }

 private:
  void openTool(int index);

  ScreenFrame* frame_;
  QList<ModuleCard*> cards_;
};

}  // namespace tw
