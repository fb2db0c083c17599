// Deductible totals, tanks and ballast density settings on a real database
// file: the standard tank list, totals from non-empty tanks only, the tank
// list shared by a job's surveys, declared totals surviving work on empty
// tanks, the common density, copies between surveys and inherited densities.

#include "core/database/row_reader.h"
#include "ds_survey_data_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw;

namespace {

constexpr auto kBallast = DsDeductibleCategory::ballast;
constexpr auto kFresh = DsDeductibleCategory::freshWater;

class DsDeductiblesTest : public test::DsSurveyDataTest {
 protected:
  long long job = addJob();
  long long first = addSurvey(job, QStringLiteral("initial"), 0);
  long long second = addSurvey(job, QStringLiteral("intermediate"), 1);
  long long third = addSurvey(job, QStringLiteral("final"), 1000000);

  long long tankId(long long surveyId, const QString& name, DsDeductibleCategory category = kBallast) {
    for (const DsDeductibleTank& t : tanks().tanksFor(surveyId, category)) {
      if (t.tankName == name) return t.id;
    }
    ADD_FAILURE() << "no tank " << name.toStdString();
    return -1;
  }
};

// ------------------------------------------------------------ totals

TEST_F(DsDeductiblesTest, TotalsSkipUnknownCodesAndTheSumCountsEveryRow) {
  DsDeductibleRepository repo = deductibles();
  EXPECT_EQ(repo.totalDeductions(first), std::nullopt);
  repo.setTotal(first, DsDeductibleCategory::ifo, 0.0);
  EXPECT_EQ(repo.totalDeductions(first), 0.0);

  repo.setTotal(first, DsDeductibleCategory::ifo, 210.5);
  repo.setTotal(first, DsDeductibleCategory::lube, 3.25);
  db().execute(QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                              "updated_at) VALUES ('x', ?, 'cement', 10, 't', 't')"),
               {first});
  const auto totals = repo.totalsForSurvey(first);
  EXPECT_EQ(totals, (std::map<DsDeductibleCategory::Value, double>{{DsDeductibleCategory::ifo, 210.5},
                                                                   {DsDeductibleCategory::lube, 3.25}}));
  // A code this version does not know still weighs on board.
  EXPECT_EQ(repo.totalDeductions(first), 223.75);

  repo.setTotal(first, DsDeductibleCategory::ifo, std::nullopt);
  EXPECT_EQ(total(first, DsDeductibleCategory::ifo), std::nullopt);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductibles WHERE survey_id = ?"), {first}), 2);
}

TEST_F(DsDeductiblesTest, TotalsComeFromNonEmptyTanksOnly) {
  struct Case {
    const char* name;
    std::vector<DsTankReading> readings;
    std::optional<double> expected;
  };
  DsTankReading sounded = test::weighing(0);
  sounded.soundingM = 0.35;
  const std::vector<Case> cases = {
      {"a weight", {test::weighing(12.5)}, 12.5},
      {"weight 0 with a sounding", {sounded}, 0.0},
      {"weight 0 with a volume", {test::weighing(0, 0.0)}, 0.0},
      {"weight 0 with a density", {test::weighing(0, std::nullopt, 1.025)}, 0.0},
      {"an empty tank beside a weighed one", {test::weighing(0), test::weighing(40.125)}, 40.125},
      {"two weighed tanks", {test::weighing(12.5), test::weighing(7.25)}, 19.75},
  };
  for (const Case& c : cases) {
    const long long survey = addSurvey(addJob());
    int n = 0;
    for (const DsTankReading& r : c.readings) {
      tanks().addTank(job, survey, kBallast, QStringLiteral("T%1").arg(++n), r);
    }
    EXPECT_EQ(total(survey, kBallast), c.expected) << c.name;
  }
}

// ------------------------------------------------------------ standard list

TEST_F(DsDeductiblesTest, StandardListIsAddedOnceAndSkipsNamesPresent) {
  struct Case {
    const char* name;
    std::optional<std::pair<DsDeductibleCategory, QString>> present;
    int seedings;
    long long expected;
  };
  const Case cases[] = {
      {"new survey", std::nullopt, 1, 25},
      {"seeded twice", std::nullopt, 2, 25},
      {"ballast DB 1 P present", std::make_pair(DsDeductibleCategory(kBallast), QStringLiteral("DB 1 P")), 1, 25},
      {"DB 1 P under fresh water", std::make_pair(DsDeductibleCategory(kFresh), QStringLiteral("DB 1 P")), 1, 26},
  };
  for (const Case& c : cases) {
    const long long survey = addSurvey(job);
    if (c.present) tanks().addTank(job, survey, c.present->first, c.present->second, test::weighing(30));
    const auto before = deductibles().totalsForSurvey(survey);
    for (int i = 0; i < c.seedings; ++i) tanks().seedStandardRoster(survey);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductible_tanks WHERE survey_id = ?"), {survey}),
              c.expected)
        << c.name;
    EXPECT_EQ(deductibles().totalsForSurvey(survey), before) << c.name;
  }

  const long long fresh = addSurvey(addJob());
  tanks().seedStandardRoster(fresh);
  QStringList expected;
  for (const auto& [category, name] : DsDeductibleTankRepository::standardRoster()) {
    if (category == kBallast) expected << name;
  }
  EXPECT_EQ(expected.size(), 23);
  EXPECT_EQ(expected.first(), QStringLiteral("Forepeak"));
  EXPECT_EQ(expected.last(), QStringLiteral("Aftpeak"));
  EXPECT_EQ(tankNames(fresh), expected);
  EXPECT_EQ(tankNames(fresh, kFresh), (QStringList{QStringLiteral("Fresh Water P"), QStringLiteral("Fresh Water S")}));
  for (const DsDeductibleTank& t : tanks().tanksFor(fresh, kBallast))
    EXPECT_TRUE(t.isEmpty()) << t.tankName.toStdString();
}

TEST_F(DsDeductiblesTest, RosterFromAnotherSurveyCopiesNamesOnly) {
  tanks().addTank(job, first, kFresh, QStringLiteral("FW 1"), test::weighing(55));
  tanks().addTank(job, first, kBallast, QStringLiteral("DB 1 P"), test::weighing(120, 117.5, 1.02));
  db().execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, weight_mt, "
                              "created_at, updated_at) VALUES ('odd', ?, 'slops', 'Slop', 3, 't', 't')"),
               {first});
  const long long target = addSurvey(addJob());
  tanks().seedRosterFrom(first, target);
  const std::vector<DbRow> rows =
      db().query(QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE survey_id = ? ORDER BY id"), {target});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].asText(QStringLiteral("tank_name")), QStringLiteral("FW 1"));
  EXPECT_EQ(rows[1].asText(QStringLiteral("tank_name")), QStringLiteral("DB 1 P"));
  for (const DbRow& r : rows) EXPECT_TRUE(DsDeductibleTank::fromRow(r).isEmpty());
  EXPECT_TRUE(deductibles().totalsForSurvey(target).empty());
}

// ------------------------------------------------------------ the job's shared tank list

TEST_F(DsDeductiblesTest, AddRenameAndDeleteSpreadOverTheJobsSurveys) {
  insertTank(third, kBallast, QStringLiteral("DB 1 P"), 0);
  deductibles().setTotal(third, kBallast, 80.0);

  const DsDeductibleTank added =
      tanks().addTank(job, second, kBallast, QStringLiteral("  DB 1 P \t"), test::weighing(150.25, 147.0, 1.022));
  EXPECT_EQ(added.tankName, QStringLiteral("DB 1 P"));
  EXPECT_EQ(added.volumeM3, 147.0);
  EXPECT_EQ(tankNames(first), QStringList{QStringLiteral("DB 1 P")});
  EXPECT_TRUE(tanks().tanksFor(first, kBallast)[0].isEmpty());
  EXPECT_EQ(tankNames(third), QStringList{QStringLiteral("DB 1 P")}) << "a survey with the name gets nothing new";
  EXPECT_EQ(total(second, kBallast), 150.25);

  // A second tank of the same name on the same survey is stored as such.
  tanks().addTank(job, second, kBallast, QStringLiteral("DB 1 P"), test::weighing(1.0));
  EXPECT_EQ(tankNames(second), (QStringList{QStringLiteral("DB 1 P"), QStringLiteral("DB 1 P")}));
  EXPECT_EQ(total(second, kBallast), 151.25);
  EXPECT_EQ(tankNames(first).size(), 1);

  // Saving with the name unchanged renames nothing; a new name spreads.
  DbRow same;
  same.append(QStringLiteral("tank_name"), QStringLiteral("DB 1 P"));
  same.append(QStringLiteral("weight_mt"), 151.0);
  tanks().updateTank(added.id, job, second, kBallast, same);
  EXPECT_EQ(tankNames(first), QStringList{QStringLiteral("DB 1 P")});
  EXPECT_EQ(total(second, kBallast), 152.0);

  DbRow renamed;
  renamed.append(QStringLiteral("tank_name"), QStringLiteral("DB 1 Port "));
  tanks().updateTank(added.id, job, second, kBallast, renamed);
  EXPECT_EQ(tankNames(first), QStringList{QStringLiteral("DB 1 Port ")}) << "stored exactly as given";
  EXPECT_EQ(tankNames(third), QStringList{QStringLiteral("DB 1 Port ")});
  EXPECT_EQ(tankNames(second), (QStringList{QStringLiteral("DB 1 Port "), QStringLiteral("DB 1 P")}))
      << "only the edited tank on its own survey";
  EXPECT_EQ(total(third, kBallast), 80.0);

  // Deleting takes the namesakes of the category everywhere.
  insertTank(first, kFresh, QStringLiteral("DB 1 Port "), 9);
  tanks().deleteTank(added.id, job, kBallast);
  EXPECT_TRUE(tankNames(first).isEmpty());
  EXPECT_TRUE(tankNames(third).isEmpty());
  EXPECT_EQ(tankNames(second), QStringList{QStringLiteral("DB 1 P")});
  EXPECT_EQ(tankNames(first, kFresh), QStringList{QStringLiteral("DB 1 Port ")});
  EXPECT_EQ(total(second, kBallast), 1.0);
  EXPECT_EQ(total(third, kBallast), 80.0) << "only empty namesakes went there";

  // A tank that is gone changes nothing.
  tanks().deleteTank(added.id, job, kBallast);
  tanks().updateTank(added.id, job, second, kBallast, renamed);
  EXPECT_EQ(tankNames(second), QStringList{QStringLiteral("DB 1 P")});
}

TEST_F(DsDeductiblesTest, DeclaredTotalsSurviveWorkOnEmptyTanks) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"add an empty tank there", [this] { tanks().addTank(job, first, kBallast, QStringLiteral("Forepeak"), {}); }},
      {"add an empty tank elsewhere",
       [this] { tanks().addTank(job, second, kBallast, QStringLiteral("Forepeak"), {}); }},
      {"add a weighed tank elsewhere",
       [this] { tanks().addTank(job, second, kBallast, QStringLiteral("Forepeak"), test::weighing(20)); }},
      {"rename an empty tank there",
       [this] {
         DbRow c;
         c.append(QStringLiteral("tank_name"), QStringLiteral("Fore peak"));
         tanks().updateTank(tankId(first, QStringLiteral("DB 1 P")), job, first, kBallast, c);
       }},
      {"rename an empty tank elsewhere",
       [this] {
         DbRow c;
         c.append(QStringLiteral("tank_name"), QStringLiteral("Fore peak"));
         tanks().updateTank(tankId(second, QStringLiteral("DB 1 P")), job, second, kBallast, c);
       }},
      {"delete an empty tank", [this] { tanks().deleteTank(tankId(first, QStringLiteral("DB 1 P")), job, kBallast); }},
      {"common density without volumes", [this] { densities().applyCommonDensity(first, 1.025); }},
      {"resync by hand of another survey", [this] { tanks().syncCategoryTotal(second); }},
  };
  for (const Case& c : cases) {
    db().execute(QStringLiteral("DELETE FROM ds_deductible_tanks"));
    db().execute(QStringLiteral("DELETE FROM ds_deductibles"));
    tanks().addTank(job, first, kBallast, QStringLiteral("DB 1 P"), {});
    deductibles().setTotal(first, kBallast, 512.75);
    deductibles().setTotal(first, kFresh, 88.0);
    c.act();
    EXPECT_EQ(total(first, kBallast), 512.75) << c.name;
    EXPECT_EQ(total(first, kFresh), 88.0) << c.name;
  }
}

TEST_F(DsDeductiblesTest, NonEmptyTanksStillMoveTheirTotals) {
  deductibles().setTotal(first, kBallast, 512.75);
  const DsDeductibleTank tank = tanks().addTank(job, first, kBallast, QStringLiteral("DB 2 S"), test::weighing(44.5));
  EXPECT_EQ(total(first, kBallast), 44.5);

  // Emptied: the category has no non-empty tank left, so its total goes.
  DbRow emptied;
  emptied.append(QStringLiteral("weight_mt"), 0.0);
  tanks().updateTank(tank.id, job, first, kBallast, emptied);
  EXPECT_EQ(total(first, kBallast), std::nullopt);

  DbRow filled;
  filled.append(QStringLiteral("sounding_m"), 1.2);
  filled.append(QStringLiteral("weight_mt"), 61.0);
  tanks().updateTank(tank.id, job, first, kBallast, filled);
  EXPECT_EQ(total(first, kBallast), 61.0);

  tanks().deleteTank(tank.id, job, kBallast);
  EXPECT_EQ(total(first, kBallast), std::nullopt);
}

TEST_F(DsDeductiblesTest, UpdateTankWritesOnlyTankColumns) {
  const DsDeductibleTank tank = tanks().addTank(job, first, kBallast, QStringLiteral("Aftpeak"), test::weighing(10));
  for (const char* column : {"survey_id", "server_id", "category", "id", "created_at", "updated_at",
                             "volume_correction_m3", "weight_mt = 0; --"}) {
    DbRow c;
    c.append(QStringLiteral("weight_mt"), 99.0);
    c.append(QString::fromLatin1(column), 1LL);
    EXPECT_THROW(tanks().updateTank(tank.id, job, first, kBallast, c), std::invalid_argument) << column;
  }
  DbRow twice;
  twice.append(QStringLiteral("weight_mt"), 99.0);
  twice.append(QStringLiteral("weight_mt"), 98.0);
  EXPECT_THROW(tanks().updateTank(tank.id, job, first, kBallast, twice), std::invalid_argument);
  EXPECT_EQ(tanks().tanksFor(first, kBallast).at(0).weightMt, 10.0);
  EXPECT_EQ(DsDeductibleTankRepository::writableColumns().size(), 17);

  // Every writable column round-trips through the record.
  DbRow all;
  double v = 0.5;
  for (const QString& column : DsDeductibleTankRepository::writableColumns()) {
    if (column == QLatin1String("tank_name")) continue;
    all.append(column, v += 1.0);
  }
  clock->advance(std::chrono::seconds(1));
  tanks().updateTank(tank.id, job, first, kBallast, all);
  const DbRow row = *db().queryFirst(QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE id = ?"), {tank.id});
  for (const auto& [column, value] : all.columns()) EXPECT_EQ(row.value(column), value) << column.toStdString();
  EXPECT_EQ(row.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:01.123Z")));
  EXPECT_EQ(row.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));
}

// ------------------------------------------------------------ common density and settings

TEST_F(DsDeductiblesTest, CommonDensityUpdatesTanksWithAVolumeAndLogsOnlyAChange) {
  tanks().addTank(job, first, kBallast, QStringLiteral("DB 1 P"), test::weighing(100, 100.0, 1.0));
  tanks().addTank(job, first, kBallast, QStringLiteral("DB 1 S"), test::weighing(0, 240.0));
  tanks().addTank(job, first, kBallast, QStringLiteral("Forepeak"), test::weighing(33.3, std::nullopt, 1.01));
  tanks().addTank(job, first, kFresh, QStringLiteral("FW P"), test::weighing(20, 20.0, 1.0));

  densities().applyCommonDensity(first, 1.025);
  const auto ballast = tanks().tanksFor(first, kBallast);
  EXPECT_EQ(ballast[0].density, 1.025);
  EXPECT_EQ(ballast[0].weightMt, 100.0 * 1.025);
  EXPECT_EQ(ballast[1].weightMt, 240.0 * 1.025);
  EXPECT_EQ(ballast[2].density, 1.01);
  EXPECT_EQ(ballast[2].weightMt, 33.3);
  EXPECT_EQ(tanks().tanksFor(first, kFresh)[0].density, 1.0);
  EXPECT_EQ(total(first, kBallast), 100.0 * 1.025 + 240.0 * 1.025 + 33.3);
  EXPECT_EQ(densities().settingFor(first).mode, DsTankDensityMode::common);
  EXPECT_EQ(densities().settingFor(first).commonDensity, 1.025);

  // The same density again writes the tanks but logs nothing.
  densities().applyCommonDensity(first, 1.025);
  densities().applyCommonDensity(first, 1.0);
  densities().applyCommonDensity(first, 1e-7);
  const auto entries = entryLog().entriesForSurvey(first);
  ASSERT_EQ(entries.size(), 3u);
  const std::pair<std::optional<QString>, QString> texts[] = {
      {QStringLiteral("1.0"), QStringLiteral("1e-7")},
      {QStringLiteral("1.025"), QStringLiteral("1.0")},
      {std::nullopt, QStringLiteral("1.025")},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].fieldKey, QStringLiteral("Ballast common density"));
    EXPECT_EQ(entries[i].oldValue, texts[i].first) << i;
    EXPECT_EQ(entries[i].newValue, texts[i].second) << i;
    EXPECT_EQ(entries[i].deviceLabel, QStringLiteral("Survey Laptop"));
  }
}

TEST_F(DsDeductiblesTest, DensitySettingsModesAndSeeding) {
  DsTankDensityRepository repo = densities();
  EXPECT_EQ(repo.settingFor(first).mode, DsTankDensityMode::individual) << "no row reads individual";
  EXPECT_EQ(repo.settingFor(first).commonDensity, std::nullopt);

  repo.seedDefaultForNewSurvey(first);
  EXPECT_EQ(repo.settingFor(first).mode, DsTankDensityMode::common);
  EXPECT_EQ(repo.settingFor(first).commonDensity, std::nullopt);

  repo.applyCommonDensity(first, 1.02);
  repo.setMode(first, DsTankDensityMode::individual);
  EXPECT_EQ(repo.settingFor(first).mode, DsTankDensityMode::individual);
  EXPECT_EQ(repo.settingFor(first).commonDensity, 1.02) << "the stored density stays";
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_tank_density_settings WHERE survey_id = ?"), {first}),
            1);

  // A copy of the source's rows: unknown modes read individual, unknown categories are skipped.
  db().execute(QStringLiteral("INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, "
                              "common_density, created_at, updated_at) VALUES ('fw', ?, 'fresh_water', 'odd', NULL, "
                              "'t', 't'), ('xx', ?, 'slops', 'common', 1.1, 't', 't')"),
               {first, first});
  repo.seedForNewSurvey(second, first);
  const std::vector<DbRow> rows = db().query(
      QStringLiteral("SELECT category, mode, common_density FROM ds_tank_density_settings WHERE survey_id = ? "
                     "ORDER BY id"),
      {second});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].asText(QStringLiteral("mode")), QStringLiteral("individual"));
  EXPECT_EQ(rows[0].asDouble(QStringLiteral("common_density")), 1.02);
  EXPECT_EQ(rows[1].asText(QStringLiteral("category")), QStringLiteral("fresh_water"));
  EXPECT_EQ(rows[1].asText(QStringLiteral("mode")), QStringLiteral("individual"));

  // Without a source, or one without rows: the default.
  repo.seedForNewSurvey(third, std::nullopt);
  const long long bare = addSurvey(job);
  const long long seeded = addSurvey(job);
  repo.seedForNewSurvey(seeded, bare);
  for (const long long survey : {third, seeded}) {
    EXPECT_EQ(repo.settingFor(survey).mode, DsTankDensityMode::common) << survey;
    EXPECT_EQ(repo.settingFor(survey).commonDensity, std::nullopt) << survey;
  }
}

// ------------------------------------------------------------ inherited density

TEST_F(DsDeductiblesTest, InheritedDensityComesFromTheNearestEarlierSurveyWithOne) {
  tanks().addTank(job, first, kBallast, QStringLiteral("DB 3 P"), test::weighing(10, 10.0, 1.018));
  tanks().addTank(job, first, kFresh, QStringLiteral("DB 3 P"), test::weighing(10, 10.0, 1.0));
  EXPECT_EQ(tanks().inheritedDensity(kBallast, job, first, QStringLiteral("DB 3 P")), std::nullopt)
      << "the first survey inherits nothing";
  EXPECT_EQ(tanks().inheritedDensity(kBallast, job, third, QStringLiteral("DB 3 P")), 1.018)
      << "the empty namesake on the second survey has no density";
  DbRow density;
  density.append(QStringLiteral("density"), 1.021);
  tanks().updateTank(tankId(second, QStringLiteral("DB 3 P")), job, second, kBallast, density);
  EXPECT_EQ(tanks().inheritedDensity(kBallast, job, third, QStringLiteral("DB 3 P")), 1.021);
  EXPECT_EQ(tanks().inheritedDensity(kFresh, job, third, QStringLiteral("DB 3 P")), 1.0);
  EXPECT_EQ(tanks().inheritedDensity(kBallast, job, third, QStringLiteral("DB 3 p")), std::nullopt);
  EXPECT_EQ(tanks().inheritedDensity(kBallast, addJob(), third, QStringLiteral("DB 3 P")), std::nullopt);
}

// ------------------------------------------------------------ copying deductibles

class DsCopyDeductiblesTest : public DsDeductiblesTest {
 protected:
  // The source: declared ballast total over empty ballast tanks, fresh water
  // weighed in tanks, a declared IFO total, density settings.
  void fillSource() {
    tanks().addTank(job, first, kBallast, QStringLiteral("DB 1 P"), {});
    deductibles().setTotal(first, kBallast, 300.0);
    tanks().addTank(job, first, kFresh, QStringLiteral("FW P"), test::weighing(40.5));
    tanks().addTank(job, first, kFresh, QStringLiteral("FW S"), test::weighing(39.5));
    deductibles().setTotal(first, kFresh, 1.0);  // out of step: the copy recomputes it
    deductibles().setTotal(first, DsDeductibleCategory::ifo, 210.25);
    densities().setMode(first, DsTankDensityMode::individual);

    insertTank(third, kBallast, QStringLiteral("Old"), 12.0);
    tanks().syncCategoryTotal(third);
    deductibles().setTotal(third, DsDeductibleCategory::mdo, 0.5);
    densities().applyCommonDensity(third, 1.01);
  }
};

TEST_F(DsCopyDeductiblesTest, ACopyReplacesTheTargetsDeductiblesAndLogsIt) {
  fillSource();
  clock->advance(std::chrono::minutes(1));
  deviceLabel = QStringLiteral("Not used for copies");
  tanks().copyDeductiblesFrom(first, QStringLiteral("Initial"), third);

  EXPECT_TRUE(tankNames(third).contains(QStringLiteral("DB 1 P")));
  EXPECT_FALSE(tankNames(third).contains(QStringLiteral("Old")));
  EXPECT_EQ(tankNames(third, kFresh), (QStringList{QStringLiteral("FW P"), QStringLiteral("FW S")}));
  const auto totals = deductibles().totalsForSurvey(third);
  EXPECT_EQ(totals, (std::map<DsDeductibleCategory::Value, double>{{DsDeductibleCategory::ballast, 300.0},
                                                                   {DsDeductibleCategory::freshWater, 80.0},
                                                                   {DsDeductibleCategory::ifo, 210.25}}));
  EXPECT_EQ(densities().settingFor(third).mode, DsTankDensityMode::individual);

  // Copied rows have new server ids and the copy's stamp.
  for (const char* table : {"ds_deductible_tanks", "ds_deductibles", "ds_tank_density_settings"}) {
    const QString t = QLatin1String(table);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM %1 a JOIN %1 b ON a.server_id = b.server_id AND a.id "
                                   "!= b.id")
                        .arg(t)),
              0)
        << table;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE survey_id = ? AND (created_at != ? OR "
                                   "updated_at != ?)")
                        .arg(t),
                    {third, QStringLiteral("2025-03-05T08:01:00.123Z"), QStringLiteral("2025-03-05T08:01:00.123Z")}),
              0)
        << table;
  }

  const std::vector<DsEntryLogEntry> entries = entryLog().entriesForSurvey(third);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].fieldKey, QStringLiteral("deductibles_copied"));
  EXPECT_EQ(entries[0].oldValue, QStringLiteral("12.500"));
  EXPECT_EQ(entries[0].newValue, QStringLiteral("from Initial"));
  EXPECT_EQ(entries[0].deviceLabel, std::nullopt);
  EXPECT_EQ(entries[0].changedAt, test::kDsStart + std::chrono::minutes(1));

  // A target without totals logs no old value; copying onto itself does nothing.
  tanks().copyDeductiblesFrom(first, QStringLiteral("Initial"), second);
  EXPECT_EQ(entryLog().entriesForSurvey(second).at(0).oldValue, std::nullopt);
  const long long logRows = count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log"));
  tanks().copyDeductiblesFrom(first, QStringLiteral("Initial"), first);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log")), logRows);
  EXPECT_EQ(deductibles().totalDeductions(first), 300.0 + 1.0 + 210.25);
}

TEST_F(DsCopyDeductiblesTest, ACopyThatFailsMidwayChangesNothing) {
  fillSource();
  const auto snapshot = [&] {
    QStringList rows;
    for (const char* table : {"ds_deductible_tanks", "ds_deductibles", "ds_tank_density_settings", "ds_entry_log"}) {
      for (const DbRow& r : db().query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
        QStringList values;
        for (const auto& [column, value] : r.columns()) {
          values << column + QLatin1Char('=') +
                        std::visit([](const auto& v) { return QVariant::fromValue(v).toString(); }, value);
        }
        rows << values.join(QLatin1Char(','));
      }
    }
    return rows;
  };
  const QStringList before = snapshot();
  // The density settings come last: by then tanks and totals are written.
  db().execute(
      QStringLiteral("CREATE TRIGGER fail_copy BEFORE INSERT ON ds_tank_density_settings "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  EXPECT_THROW(tanks().copyDeductiblesFrom(first, QStringLiteral("Initial"), third), DatabaseError);
  EXPECT_EQ(snapshot(), before);
}

// ------------------------------------------------------------ reading tanks

TEST(DsDeductibleTankRead, RowsThatBreakTheRulesFail) {
  const auto good = [] {
    return std::vector<std::pair<QString, DbValue>>{
        {QStringLiteral("id"), 1LL},
        {QStringLiteral("server_id"), QStringLiteral("u")},
        {QStringLiteral("survey_id"), 2LL},
        {QStringLiteral("category"), QStringLiteral("ballast")},
        {QStringLiteral("tank_name"), QStringLiteral("Aftpeak")},
        {QStringLiteral("volume_correction_m3"), DbNull{}},
        {QStringLiteral("table_trim_1"), 1LL},
        {QStringLiteral("table_trim_2"), DbNull{}},
        {QStringLiteral("weight_mt"), 3LL},
    };
  };
  const DsDeductibleTank t = DsDeductibleTank::fromRow(DbRow(good()));
  EXPECT_EQ(t.weightMt, 3.0);
  EXPECT_FALSE(t.isEmpty());

  const std::pair<const char*, DbValue> cases[] = {
      {"id", QStringLiteral("1")},
      {"server_id", DbNull{}},
      {"survey_id", DbNull{}},
      {"category", 1LL},
      {"tank_name", DbNull{}},
      {"weight_mt", DbNull{}},
      {"weight_mt", QStringLiteral("3")},
      {"volume_correction_m3", QStringLiteral("0")},
      {"table_trim_1", QStringLiteral("x")},
      {"table_trim_2", QByteArray("1")},
      {"sounding_m", QStringLiteral("1.2")},
  };
  for (const auto& [column, bad] : cases) {
    auto columns = good();
    bool replaced = false;
    for (auto& [name, value] : columns) {
      if (name == QLatin1String(column)) {
        value = bad;
        replaced = true;
      }
    }
    if (!replaced) columns.emplace_back(QLatin1String(column), bad);
    EXPECT_THROW(DsDeductibleTank::fromRow(DbRow(columns)), RowTypeError) << column;
  }
}

TEST_F(DsDeductiblesTest, EveryOperationNeedsAnOpenDatabase) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  DsDeductibleRepository totals(closed, clock, uuidSource());
  DsDeductibleTankRepository tankRepo(closed, clock, uuidSource());
  DsTankDensityRepository densityRepo(closed, clock, uuidSource(), labelSource());
  DsEntryLogRepository log(closed, clock, labelSource());
  const std::vector<std::function<void()>> calls = {
      [&] { totals.totalsForSurvey(1); },
      [&] { totals.totalDeductions(1); },
      [&] { totals.setTotal(1, kBallast, 1.0); },
      [&] { tankRepo.tanksFor(1, kBallast); },
      [&] { tankRepo.seedStandardRoster(1); },
      [&] { tankRepo.seedRosterFrom(1, 2); },
      [&] { tankRepo.addTank(1, 1, kBallast, QStringLiteral("A"), {}); },
      [&] { tankRepo.updateTank(1, 1, 1, kBallast, {}); },
      [&] { tankRepo.deleteTank(1, 1, kBallast); },
      [&] { tankRepo.inheritedDensity(kBallast, 1, 1, QStringLiteral("A")); },
      [&] { tankRepo.syncCategoryTotal(1); },
      [&] { tankRepo.copyDeductiblesFrom(1, QStringLiteral("Initial"), 2); },
      [&] { densityRepo.settingFor(1); },
      [&] { densityRepo.setMode(1, DsTankDensityMode::common); },
      [&] { densityRepo.applyCommonDensity(1, 1.0); },
      [&] { densityRepo.seedForNewSurvey(1, 2); },
      [&] { densityRepo.seedDefaultForNewSurvey(1); },
      [&] { log.logChange(QStringLiteral("A"), {}, DsLogOwner::survey(1)); },
      [&] { log.entriesForSurvey(1); },
      [&] { log.entriesForJob(1); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " did not fail";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), AppDatabase::kNotInitializedMessage) << "call " << i;
    }
  }
}

}  // namespace
