#pragma once
// The hub of the program's three hub modules, each opening an empty page: for
// tests of the hub's look and keyboard on its own; and a counter of the hub's
// card paints.

#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tw::test {

inline InspectionHubScreen* makeThreeModuleHub() {
  return new InspectionHubScreen([]() {
    const auto home = [](const RouteContext&) { return new QWidget; };
    return QList<HubModule>{HubModule{QStringLiteral("draft_survey"), QStringLiteral("Draft Survey"),
                                      QStringLiteral("straighten"), QStringLiteral("/draft-survey"), home, nullptr},
                            HubModule{QStringLiteral("stowage_plan"), QStringLiteral("Stowage Plan"),
                                      QStringLiteral("view_quilt"), QStringLiteral("/stowage"), home, nullptr},
                            HubModule{QStringLiteral("tools"), QStringLiteral("Tools"),
                                      QStringLiteral("calculate_outlined"), QStringLiteral("/tools"), home, nullptr}};
  });
}

// Counts the paints of module cards while it lives.
class ModuleCardPaints final : public QObject {
 public:
  ModuleCardPaints() { qApp->installEventFilter(this); }
  ~ModuleCardPaints() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<ModuleCard*>(watched)) ++count;
    return false;
  }
};

}  // namespace tw::test
