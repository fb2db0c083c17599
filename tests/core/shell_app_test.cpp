// The shell's fixed parts: the route table, the first route, window
// placement, the licence list and the job actions sheet.

#include "app/app_routes.h"
#include "app/placeholder_screen.h"
#include "core/database/app_database.h"
#include "core/guide/module_guides.h"
#include "core/modules/module_registry.h"
#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/tools/tools_manifest.h"
#include "platform/platform_registry.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shell/kit_dialog.h"
#include "shell/licence_registry.h"
#include "shell/screen_frame.h"
#include "shell/window_placement.h"
#include "shell_test_support.h"

#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

TEST(RouteTableTest, HoldsTheFortyOneRoutesInOrderAndNoToolsRoute) {
  const QStringList expected = {"/splash",
                                "/login",
                                "/settings",
                                "/settings/company",
                                "/settings/cloud-sync/intro",
                                "/settings/cloud-sync/recently-deleted",
                                "/",
                                "/coil",
                                "/coil/new",
                                "/coil/list",
                                "/coil/entry/barcode",
                                "/coil/entry/data",
                                "/coil/past-jobs",
                                "/coil/past-jobs/detail",
                                "/coil/job",
                                "/coil/job/photos",
                                "/coil/job/photos/bucket",
                                "/particulars",
                                "/hold-condition",
                                "/hold-condition/new",
                                "/hold-condition/job",
                                "/hold-condition/area",
                                "/hold-condition/finding",
                                "/hold-condition/recommendations",
                                "/hold-condition/past-jobs",
                                "/hold-condition/past-job",
                                "/draft-survey",
                                "/draft-survey/new",
                                "/draft-survey/job",
                                "/draft-survey/past-jobs",
                                "/draft-survey/past-job",
                                "/stowage",
                                "/stowage/new",
                                "/stowage/job",
                                "/stowage/setup",
                                "/stowage/grid",
                                "/stowage/planner",
                                "/stowage/export",
                                "/stowage/past-jobs",
                                "/debug/logs",
                                "/guide"};
  const RouteTable table = appRouteTable();
  EXPECT_EQ(table.size(), 41);
  EXPECT_EQ(table.names(), expected);
  EXPECT_FALSE(table.contains(QStringLiteral("/tools")));
}

class ShellAppTest : public TidewickTest {};

TEST_F(ShellAppTest, EveryRouteOfTheTableOpensAScreen) {
  auto shell = makeShell(appRouteTable([] { return QList<HubModule>(); }), QStringLiteral("/"));
  Navigator& nav = shell->navigator();
  for (const QString& name : nav.routeTable().names()) {
    if (name == QStringLiteral("/") || name == QStringLiteral("/splash")) continue;
    SCOPED_TRACE(name.toStdString());
    // The guide is always opened with the guide to show.
    const QVariant arguments = name == QStringLiteral("/guide") ? QVariant::fromValue(draftSurveyGuide()) : QVariant();
    nav.pushNamed(name, arguments);
    ASSERT_EQ(nav.currentRoute()->name(), name);
    QWidget* screen = nav.currentRoute()->widget();
    ASSERT_TRUE(screen);
    // Placeholders name their route; the real screens have tests of their own.
    if (qobject_cast<PlaceholderScreen*>(screen)) {
      EXPECT_EQ(screen->property("routeName").toString(), name);
    }
    nav.pop();
  }
  EXPECT_EQ(nav.routeNames(), QStringList{QStringLiteral("/")});
}

TEST_F(ShellAppTest, AModuleHomeIsTheSameScreenFromItsHubCardAndItsNamedRoute) {
  AppDatabase database(env.scratchDir() + QStringLiteral("/homes.db"));
  database.initialize();
  ModuleRegistry registry;
  for (const ModuleManifest& m : {draftSurveyManifest(database), stowageManifest(database), toolsManifest()}) {
    registerModuleDescription(m, registry, database);
  }
  auto shell = makeShell(appRouteTable(registeredHubModules(&registry)), QStringLiteral("/"));
  Navigator& nav = shell->navigator();
  auto* hub = qobject_cast<InspectionHubScreen*>(nav.currentRoute()->widget());
  ASSERT_TRUE(hub);
  // What a home page shows: its class, title and the route name it carries.
  const auto describe = [&nav]() {
    QWidget* screen = nav.currentRoute()->widget();
    auto* frame = screen->findChild<ScreenFrame*>();
    return QStringList{QString::fromLatin1(screen->metaObject()->className()), frame ? frame->title() : QString(),
                       screen->property("routeName").toString(), nav.currentRoute()->name()};
  };
  const struct {
    const char* id;
    const char* route;
    bool named;
  } homes[] = {{"draft_survey", "/draft-survey", true}, {"stowage_plan", "/stowage", true}, {"tools", "/tools", false}};
  for (const auto& home : homes) {
    SCOPED_TRACE(home.id);
    auto* card = hub->findChild<ModuleCard*>(ModuleCard::objectNameFor(QString::fromLatin1(home.id)));
    ASSERT_TRUE(card);
    card->click();
    processEvents();
    ASSERT_EQ(nav.currentRoute()->name(), QString::fromLatin1(home.route));
    const QStringList fromCard = describe();
    EXPECT_EQ(fromCard[2], QString::fromLatin1(home.route));
    nav.pop();
    processEvents();
    EXPECT_EQ(nav.routeTable().contains(QString::fromLatin1(home.route)), home.named);
    if (!home.named) continue;
    nav.pushNamed(QString::fromLatin1(home.route));
    processEvents();
    EXPECT_EQ(describe(), fromCard);
    nav.pop();
    processEvents();
  }
}

TEST_F(ShellAppTest, ARouteGivenTheWrongArgumentOpensNothingAndNamesWhatItNeeds) {
  auto shell = makeShell(appRouteTable([] { return QList<HubModule>(); }), QStringLiteral("/"));
  Navigator& nav = shell->navigator();
  env.expectUncaughtErrors();
  nav.pushNamed(QStringLiteral("/guide"), QVariant(QStringLiteral("not a guide")));
  processEvents();
  EXPECT_EQ(nav.routeNames(), QStringList{QStringLiteral("/")});
  ASSERT_FALSE(env.uncaughtErrors().isEmpty());
  EXPECT_TRUE(env.uncaughtErrors().last().contains(QStringLiteral("The route \"/guide\" needs a ModuleGuide argument")))
      << env.uncaughtErrors().last().toStdString();
}

TEST_F(ShellAppTest, TheFirstScreenIsTheSplashWhichReplacesItselfWithTheHub) {
  TidewickAppOptions options;
  options.routes = appRouteTable([] { return QList<HubModule>(); });
  TidewickApp app(std::move(options));
  Navigator& nav = app.navigator();
  ASSERT_EQ(nav.routeNames(), QStringList{QStringLiteral("/splash")});
  EXPECT_EQ(nav.currentRoute()->widget()->objectName(), QStringLiteral("splashScreen"));
  ASSERT_TRUE(waitUntil([&] { return nav.routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(nav.currentRoute()->widget()->objectName(), QStringLiteral("inspectionHubScreen"));
  EXPECT_TRUE(nav.currentRoute()->isFirst());
}

struct PlacementCase {
  const char* name;
  std::optional<QPoint> pointer;
  QRect expected;
};

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A primary display on the left and a smaller secondary one on its right.
const QList<DisplayInfo> kTwoDisplays = {
    DisplayInfo{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
    DisplayInfo{QRect(1920, 0, 1680, 1050), QRect(1920, 0, 1680, 1050), false},
};

TEST_P(WindowPlacementTest, CentresOnTheDisplayUnderThePointerElseThePrimary) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeWindow(kTwoDisplays, c.pointer, QSize(1280, 820), QSize(1000, 700)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pointer, WindowPlacementTest,
                         ::testing::Values(PlacementCase{"secondary", QPoint(2500, 300),
                                                         QRect(1920 + 200, 115, 1280, 820)},
                                           PlacementCase{"primary", QPoint(10, 10), QRect(320, 110, 1280, 820)},
                                           PlacementCase{"nowhere", QPoint(-500, 4000), QRect(320, 110, 1280, 820)},
                                           PlacementCase{"unknown", std::nullopt, QRect(320, 110, 1280, 820)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementEdgeTest, SmallDisplaysAndNone) {
  // A display smaller than the window: the window fills its usable area but
  // never goes below its minimum, and its top-left corner stays on it.
  const QList<DisplayInfo> small = {DisplayInfo{QRect(0, 0, 1024, 768), QRect(0, 24, 1024, 744), true}};
  EXPECT_EQ(placeWindow(small, QPoint(5, 5), QSize(1280, 820), QSize(1000, 700)), QRect(0, 24, 1024, 744));
  const QList<DisplayInfo> tiny = {DisplayInfo{QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), true}};
  EXPECT_EQ(placeWindow(tiny, QPoint(5, 5), QSize(1280, 820), QSize(1000, 700)), QRect(0, 0, 1000, 700));
  EXPECT_EQ(placeWindow({}, QPoint(5, 5), QSize(1280, 820), QSize(1000, 700)), QRect(0, 0, 1280, 820));
  // No display is primary: the first one.
  const QList<DisplayInfo> unmarked = {DisplayInfo{QRect(100, 0, 1600, 900), QRect(100, 0, 1600, 900), false}};
  EXPECT_EQ(placeWindow(unmarked, std::nullopt, QSize(1280, 820), QSize(1000, 700)), QRect(260, 40, 1280, 820));
}

TEST_F(ShellAppTest, PrepareWindowAppliesTheOptionsThroughTheWindowService) {
  auto& screens = *env.platform().screenInfo;
  screens.screens = kTwoDisplays;
  screens.cursor = QPoint(3000, 500);
  auto& window = *env.platform().windowControl;
  awaitTask(prepareWindow(window, screens));
  EXPECT_TRUE(window.initialized);
  EXPECT_EQ(window.frame, QRect(2120, 115, 1280, 820));
  EXPECT_EQ(window.minimum, QSize(1000, 700));
  EXPECT_EQ(window.windowTitle, QStringLiteral("Tidewick"));
  EXPECT_FALSE(window.visible) << "showing is start-up's own step";
}

TEST(LicenceRegistryTest, ReadsATextOnlyWhenTheListIsRead) {
  LicenceRegistry registry;
  int reads = 0;
  registry.add({QStringLiteral("searoute")}, [&] {
    ++reads;
    return QStringLiteral("licence text");
  });
  EXPECT_EQ(registry.count(), 1);
  EXPECT_EQ(registry.packagesAt(0), QStringList{QStringLiteral("searoute")});
  EXPECT_EQ(reads, 0);
  const auto entries = registry.entries();
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].text, QStringLiteral("licence text"));

  registry.addFile({QStringLiteral("missing")}, QStringLiteral(":/assets/no/such/file.txt"));
  EXPECT_EQ(registry.entries().value(1).text, QString());
}

TEST_F(ShellAppTest, JobActionsSheetAnswersExportDeleteOrNothing) {
  auto shell = makeShell(pagesTable({QStringLiteral("/")}));
  Navigator& nav = shell->navigator();
  QWidget* page = nav.currentRoute()->widget();
  struct Case {
    const char* name;
    bool includeDelete;
    QString press;  // object name, or empty to dismiss
    std::optional<JobSheetAction> expected;
  };
  const std::vector<Case> cases = {
      {"export", true, QStringLiteral("exportJobButton"), JobSheetAction::Export},
      {"delete", true, QStringLiteral("deleteJobButton"), JobSheetAction::Delete},
      {"dismissed", true, QString(), std::nullopt},
      {"without delete", false, QStringLiteral("exportJobButton"), JobSheetAction::Export},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = collectValue(showJobActionsSheet(page, QStringLiteral("MV Nordic Star"), c.includeDelete));
    auto* sheet = topDialog<BottomSheet>(nav);
    ASSERT_TRUE(sheet);
    processEvents();
    EXPECT_LE(sheet->width(), 640);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("MV Nordic Star"));
    auto* exportButton = sheet->findChild<QPushButton*>(QStringLiteral("exportJobButton"));
    auto* deleteButton = sheet->findChild<QPushButton*>(QStringLiteral("deleteJobButton"));
    ASSERT_TRUE(exportButton);
    EXPECT_EQ(exportButton->text(), QStringLiteral("Export job"));
    EXPECT_EQ(deleteButton != nullptr, c.includeDelete);
    if (deleteButton) {
      EXPECT_EQ(deleteButton->text(), QStringLiteral("Delete job"));
    }
    if (c.press.isEmpty()) {
      QTest::keyClick(sheet, Qt::Key_Escape);
    } else {
      QTest::mouseClick(sheet->findChild<QPushButton*>(c.press), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, c.expected);
  }
}

}  // namespace
}  // namespace tw::test
