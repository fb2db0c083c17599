// Module descriptions and the registry: this build's three descriptions,
// first-id-wins registration, read-only snapshots, codec lookup by cargo type
// and the active-jobs badges.

#include "core/database/app_database.h"
#include "core/modules/module_registry.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/tools/tools_manifest.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// The list handed out has no way to be changed.
template <typename L>
concept Growable = requires(L list, ModuleManifest m) {
  list.push_back(m);
};
// Holds when an element can be replaced through the index operator, which a list handing out const
// elements rules out.
template <typename L>
concept Assignable = requires(L list, ModuleManifest m) {
  list[0] = m;
};
// Checked at compile time: if either kind of change became possible, this test would no longer
// build.
static_assert(!Growable<ManifestList> && !Assignable<ManifestList>);

// A codec of which just the cargo type matters: the lookup tests compare that and the pointer, so
// the table methods are empty bodies that make the class concrete.
class FakeCodec final : public JobBundleCodec {
 public:
  explicit FakeCodec(QString cargo) : cargo_(std::move(cargo)) {}
  QString cargoType() const override { return cargo_; }
  BundleTables exportTables(SqliteDatabase&, long long) const override { return {}; }
  void importTables(SqliteDatabase&, const BundleTables&, IdMap&) const override {}
  void deleteJobRows(SqliteDatabase&, long long) const override {}

 private:
  QString cargo_;
};

// The smallest description the registry tests need. The id doubles as title, and without a codec
// the description stands for a module that has no job bundles.
ModuleManifest described(QString id, std::shared_ptr<const JobBundleCodec> codec = nullptr) {
  ModuleManifest m;
  m.id = std::move(id);
  m.title = m.id;
  m.bundleCodec = std::move(codec);
  return m;
}

class RegistryTest : public tw::test::TidewickTest {
 protected:
  // Constructed but not opened here: a test that reads or writes rows calls initialize() itself,
  // and one test relies on it not having been called.
  AppDatabase database{env.scratchDir() + QStringLiteral("/registry.db")};
  ModuleRegistry registry;
};

TEST_F(RegistryTest, ThisBuildsDescriptions) {
  // The order counts twice: the manifests are compared by index with the expected rows below, and
  // the database modules are expected in the same sequence.
  for (const ModuleManifest& m : {draftSurveyManifest(database), stowageManifest(database), toolsManifest()}) {
    registerModuleDescription(m, registry, database);
  }
  const ManifestList list = registry.manifests();
  // An assertion that stops the test, because the loop below indexes expected with the list's
  // size.
  ASSERT_EQ(list.size(), 3u);
  struct Expected {
    const char* id;
    const char* title;
    const char* icon;
    const char* route;
    const char* marker;  // null: no database module
    bool badge;
    const char* cargoType;  // null: no bundle codec
  };
  const Expected expected[] = {
      {"draft_survey", "Draft Survey", "straighten", "/draft-survey", "ds_job_data", true, "draft_survey"},
      {"stowage_plan", "Stowage Plan", "view_quilt", "/stowage", "stow_job_data", true, "stowage"},
      {"tools", "Tools", "calculate_outlined", "/tools", nullptr, false, nullptr},
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const ModuleManifest& m = list[i];
    const Expected& e = expected[i];
    EXPECT_EQ(m.id, QLatin1String(e.id));
    EXPECT_EQ(m.title, QLatin1String(e.title));
    EXPECT_EQ(m.icon, QLatin1String(e.icon));
    EXPECT_EQ(m.route, QLatin1String(e.route));
    EXPECT_TRUE(m.homeBuilder) << e.id;
    if (e.cargoType) {
      ASSERT_TRUE(m.bundleCodec) << e.id;
      EXPECT_EQ(m.bundleCodec->cargoType(), QLatin1String(e.cargoType));
      // Compares pointers: the registry must hand back the very codec the description holds, not
      // an equal one.
      EXPECT_EQ(registry.codecFor(QLatin1String(e.cargoType)), m.bundleCodec);
    } else {
      EXPECT_EQ(m.bundleCodec, nullptr) << e.id;
    }
    EXPECT_EQ(static_cast<bool>(m.badgeLoader), e.badge) << e.id;
    if (e.marker) {
      ASSERT_TRUE(m.databaseModule) << e.id;
      EXPECT_EQ(m.databaseModule->markerTable(), QLatin1String(e.marker));
    } else {
      // Tools brings no database module, which is why three descriptions leave two modules in the
      // database.
      EXPECT_EQ(m.databaseModule, nullptr);
    }
  }
  // The database's module list: draft survey, then stowage.
  ASSERT_EQ(database.modules().size(), 2u);
  EXPECT_EQ(database.modules()[0]->markerTable(), QStringLiteral("ds_job_data"));
  EXPECT_EQ(database.modules()[1]->markerTable(), QStringLiteral("stow_job_data"));
}

TEST_F(RegistryTest, FirstRegistrationOfAnIdWinsButItsDatabaseModuleIsStillAdded) {
  registerModuleDescription(draftSurveyManifest(database), registry, database);
  registerModuleDescription(stowageManifest(database), registry, database);
  registerModuleDescription(toolsManifest(), registry, database);

  ModuleManifest secondTools = toolsManifest();
  secondTools.title = QStringLiteral("Other tools");
  // Goes straight to the registry, so the refusal shows in the return value and the database's
  // module list is not involved.
  EXPECT_FALSE(registry.registerManifest(secondTools));
  ModuleManifest secondStowage = stowageManifest(database);
  secondStowage.title = QStringLiteral("Second stowage");
  // The registry keeps the first stowage description, yet this call still appends the second one's
  // database module: two modules before, three after, the new one at index 2.
  registerModuleDescription(secondStowage, registry, database);

  const ManifestList list = registry.manifests();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].title, QStringLiteral("Stowage Plan"));
  EXPECT_EQ(list[2].title, QStringLiteral("Tools"));
  ASSERT_EQ(database.modules().size(), 3u);
  EXPECT_EQ(database.modules()[2], secondStowage.databaseModule);
}

TEST_F(RegistryTest, ManifestsIsASnapshot) {
  EXPECT_TRUE(registry.manifests().empty());
  registry.registerManifest(described(QStringLiteral("one")));
  // Taken between two registrations: it must still hold one entry after the second, while a fresh
  // call returns two.
  const ManifestList before = registry.manifests();
  registry.registerManifest(described(QStringLiteral("two")));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].id, QStringLiteral("one"));
  EXPECT_EQ(registry.manifests().size(), 2u);
}

TEST_F(RegistryTest, CodecForMatchesTheCodecsCargoTypeExactly) {
  const auto ds = std::make_shared<FakeCodec>(QStringLiteral("draft_survey"));
  const auto stow = std::make_shared<FakeCodec>(QStringLiteral("stowage"));
  // Same cargo type as stow but registered under another id, so the registry accepts the
  // description and the lookup has to settle on the earlier codec.
  const auto laterStow = std::make_shared<FakeCodec>(QStringLiteral("stowage"));
  // Registered first and without a codec, so every lookup below has to get past a null codec
  // before it finds a match.
  registry.registerManifest(described(QStringLiteral("tools")));
  registry.registerManifest(described(QStringLiteral("draft_survey"), ds));
  registry.registerManifest(described(QStringLiteral("stowage_plan"), stow));
  registry.registerManifest(described(QStringLiteral("stowage_again"), laterStow));

  EXPECT_EQ(registry.codecFor(QStringLiteral("draft_survey")), ds);
  EXPECT_EQ(registry.codecFor(QStringLiteral("stowage")), stow);
  // "stowage_plan" and "tools" are registered ids, not cargo types, and "Stowage" differs from a
  // registered type in case alone.
  for (const QString& none : {QStringLiteral("stowage_plan"), QStringLiteral("coil"), QStringLiteral("hold_condition"),
                              QStringLiteral(""), QStringLiteral("Stowage"), QStringLiteral("tools")}) {
    EXPECT_EQ(registry.codecFor(none), nullptr) << none.toStdString();
  }
}

TEST_F(RegistryTest, BadgesCountActiveJobsOfTheModulesCargoType) {
  const ModuleManifest ds = draftSurveyManifest(database);
  const ModuleManifest stow = stowageManifest(database);
  // Must come before the first insert and the first badge load: a loader run on an unopened
  // database throws.
  database.initialize();
  SqliteDatabase& db = database.database();
  auto addJob = [&](const char* cargo, const char* status) {
    db.execute(QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                              "VALUES ('j', '2024-05-01', ?, 'n/a', ?, 't', 't')"),
               {QString::fromLatin1(cargo), QString::fromLatin1(status)});
  };
  // Jobs that never count.
  addJob("draft_survey", "completed");
  addJob("stowage", "archived");
  addJob("coil", "active");
  // Active, but its cargo type is the stowage module's id: counting by id instead of cargo type
  // would show a badge in the first step.
  addJob("stowage_plan", "active");

  struct Step {
    const char* add;  // cargo type of one more active job, or null
    std::optional<QString> dsText;
    std::optional<QString> stowText;
  };
  // Steps build on each other, as rows stay in the table. The fourth adds a second active draft
  // survey job, so its text turns to the plural "2 active jobs" while stowage stays at "1 active
  // job". With no active job the loader gives no text at all, not a zero.
  const Step steps[] = {
      {nullptr, std::nullopt, std::nullopt},
      {"draft_survey", QStringLiteral("1 active job"), std::nullopt},
      {"stowage", QStringLiteral("1 active job"), QStringLiteral("1 active job")},
      {"draft_survey", QStringLiteral("2 active jobs"), QStringLiteral("1 active job")},
      {"draft_survey", QStringLiteral("3 active jobs"), QStringLiteral("1 active job")},
  };
  for (const Step& s : steps) {
    if (s.add) addJob(s.add, "active");
    // The same loader is run again after each insert, so a count remembered from an earlier step
    // would fail here.
    EXPECT_EQ(tw::test::awaitTask(ds.badgeLoader()), s.dsText);
    EXPECT_EQ(tw::test::awaitTask(stow.badgeLoader()), s.stowText);
  }
}

TEST_F(RegistryTest, BadgeBeforeTheDatabaseIsOpenFails) {
  // Making the description works on an unopened database; the error belongs to running its loader.
  const ModuleManifest ds = draftSurveyManifest(database);
  try {
    tw::test::awaitTask(ds.badgeLoader());
    // Reached when nothing was thrown. An exception of another type passes the handler below and
    // fails the test as well.
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
  }
}

}  // namespace
