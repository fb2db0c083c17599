#pragma once
// The hub of the program's three hub modules, each opening an empty page: for
// tests of the hub's look and keyboard on its own.

#include "features/hub/hub_screen.h"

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

}  // namespace tw::test
