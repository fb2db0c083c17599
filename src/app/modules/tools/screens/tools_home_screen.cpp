#include "modules/tools/screens/tools_home_screen.h"

#include "features/hub/module_card.h"
#include "modules/tools/screens/tools_registry.h"
#include "modules/tools/screens/tools_routes.h"
#include "shell/navigator.h"
#include "shell/screen_frame.h"
#include "shell/square_grid_layout.h"

#include <QVBoxLayout>

namespace tw {

ToolsHomeScreen::ToolsHomeScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolsHomeScreen"));
  // The route it is shown under, as the module homes carry it.
  setProperty("routeName", QString(routes::kTools));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Tools"));
  frame_->setCenteredTitle(true);
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("toolsHome"), {16, 16, 16, 16}, 16);
  auto* grid = new SquareGridLayout(2, 16);
  column->addLayout(grid);
  column->addStretch(1);

  const QList<ToolEntry>& tools = toolsRegistry();
  for (int i = 0; i < tools.size(); ++i) {
    // "Cargo Intake" -> "cargoIntakeCard".
    auto* card = new ModuleCard(tools[i].title.toLower(), tools[i].title, tools[i].icon);
    connect(card, &ModuleCard::clicked, this, [this, i]() { openTool(i); });
    grid->addWidget(card);
    cards_ << card;
  }
}

void ToolsHomeScreen::openTool(int index) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  navigator->push(QString(), toolsRegistry().at(index).builder);
}

}  // namespace tw
