#pragma once
// How an inspection module makes itself known: what the hub shows for it,
// which screen opens it, which tables it owns and how its jobs travel in
// bundles.

#include "core/database/database_module.h"
#include "core/export/bundle/job_bundle_codec.h"
#include "shell/screen_builder.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

struct ModuleManifest {
  // The hub card's status line, or none for no line.
  using BadgeLoader = std::function<QCoro::Task<std::optional<QString>>()>;
  // Builds the module's home screen; the hub card and the module's named
  // home route (where it has one) use the same builder.
  using HomeBuilder = ScreenBuilder;

  QString id;     // unique key; also the key of the hub's badge map
  QString title;  // hub card title
  QString icon;   // icon name ("straighten", "view_quilt", "calculate_outlined")
  HomeBuilder homeBuilder;
  QString route;                                      // route under which the hub pushes the home screen
  std::shared_ptr<DatabaseModule> databaseModule;     // none: no tables of its own
  std::shared_ptr<const JobBundleCodec> bundleCodec;  // none: its jobs do not travel in bundles
  BadgeLoader badgeLoader;                            // none: no status line
};

}  // namespace tw
