#pragma once
// What the hub needs of one registered module: its card (id, title, icon),
// the home screen that the card opens under the module's route, and the
// card's status line.

#include "shell/screen_builder.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class ModuleRegistry;

struct HubModule {
  using BadgeLoader = std::function<QCoro::Task<std::optional<QString>>()>;

  QString id;
  QString title;
  QString icon;   // icon name (shell/icons.h)
  QString route;  // the name the home screen is pushed under
  ScreenBuilder homeBuilder;
  BadgeLoader badgeLoader;  // null: the card never shows a status line
};

// Gives the modules to show, in order; asked again every time the hub draws.
using HubModuleSource = std::function<QList<HubModule>()>;

// The modules of the registry (the program's registry when null), in
// registration order.
HubModuleSource registeredHubModules(const ModuleRegistry* registry = nullptr);

}  // namespace tw
