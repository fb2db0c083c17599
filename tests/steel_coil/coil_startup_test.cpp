// Start-up with the program's own module lists: the coil tables exist once
// the shell is up, while the hub keeps its three cards.

#include "app/tidewick_app.h"
#include "core/database/app_database.h"
#include "core/logging/crash_logger.h"
#include "core/modules/module_registry.h"
#include "features/hub/hub_controller.h"
#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"
#include "main_desktop.h"
#include "shell/licence_registry.h"
#include "shell/navigator.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QMainWindow>

namespace tw::test {
namespace {

TEST(CoilStartup, TheCoilTablesExistAfterStartUpWithoutAFourthHubCard) {
  TestEnvironment env;
  ModuleRegistry registry;
  AppDatabase database;
  LicenceRegistry licences;
  CrashLogger logger;
  QMainWindow window;

  // Only the outside world is replaced; the module lists are the program's own.
  StartupServices s;
  s.window = env.platform().windowControl;
  s.screens = env.platform().screenInfo;
  s.licences = &licences;
  s.crashLogger = &logger;
  s.registry = &registry;
  s.database = &database;
  s.startSync = []() -> QCoro::Task<> { co_return; };
  s.checkForUpdates = [] {};
  runStartUp(AppHost{&window}, s);

  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_TRUE(app);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));

  ASSERT_TRUE(database.isOpen());
  EXPECT_TRUE(database.database().tableExists(QStringLiteral("coils")));
  EXPECT_TRUE(database.database().tableExists(QStringLiteral("coil_photos")));

  auto* hub = qobject_cast<InspectionHubScreen*>(app->navigator().currentRoute()->widget());
  ASSERT_TRUE(hub);
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() >= 1; }));
  QStringList titles;
  for (ModuleCard* card : hub->cards()) titles << card->titleLabel()->text();
  EXPECT_EQ(titles,
            (QStringList{QStringLiteral("Draft Survey"), QStringLiteral("Stowage Plan"), QStringLiteral("Tools")}));
  EXPECT_EQ(registry.manifests().size(), 3u);
  EXPECT_TRUE(env.uncaughtErrors().isEmpty());

  // The hub's counts run with a coil job in the shared table.
  database.database().execute(
      QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                     "VALUES ('Coils', '2024-05-01', 'coil', 'barcode', 'active', '2024-05-01T10:00:00.000Z', "
                     "'2024-05-01T10:00:00.000Z')"));
  const int loads = hub->controller()->completedLoads();
  app->navigator().pushNamed(QStringLiteral("/settings"));
  app->navigator().pop();
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() > loads; }));
  EXPECT_EQ(hub->cards().size(), 3);
}

}  // namespace
}  // namespace tw::test
