// The five stowage repositories on a real database file: jobs and their
// creation, settings, holds, grades and the entries of both datasets.

#include "core/jobs/job_identity.h"
#include "core/utils/time_stamps.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "stow_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tw;
using namespace std::chrono_literals;

namespace {

const QString kT0 = QStringLiteral("2024-05-01T16:05:00.000Z");  // the fake clock's start

class StowRepositoryTest : public test::StowDatabaseTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<test::FakeClock>();
    Clock::setCurrent(clock);
    openApp();
    jobs = std::make_unique<StowJobRepository>(*app, identity);
  }
  void TearDown() override { Clock::setCurrent(nullptr); }

  StowJob create(int holds = 2, const QString& name = QStringLiteral("Wheat to Alexandria")) {
    StowNewJob job;
    job.name = name;
    job.vessel = QStringLiteral("MV Corn");
    job.date = QDate(2025, 3, 7);
    job.holdCount = holds;
    job.unitSystem = StowUnitSystem::m3;
    return jobs->createJob(job);
  }
  DbRow row(const QString& table, const QString& where, const DbParams& params) {
    return db().queryFirst(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), params).value();
  }
  long long count(const QString& table) {
    return *db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + table)->asInt(QStringLiteral("c"));
  }
  QString later(std::chrono::seconds by) {
    clock->advance(by);
    return QString::fromStdString(isoUtcNow());
  }

  std::shared_ptr<test::FakeClock> clock;
  int uuidCounter = 0;
  JobIdentity identity{[this] { return QStringLiteral("job-uuid-%1").arg(++uuidCounter); },
                       [] { return std::optional<long long>(77); }};
  std::unique_ptr<StowJobRepository> jobs;
};

TEST_F(StowRepositoryTest, CreateJobWritesTheJobItsSettingsAndNumberedHoldsAtOneTime) {
  StowNewJob input;
  input.name = QStringLiteral("  Wheat to Alexandria ");
  input.vessel = QStringLiteral("  MV Corn ");
  input.port = QStringLiteral("   ");
  input.date = QDate(2025, 3, 7);
  input.holdCount = 5;
  input.unitSystem = StowUnitSystem::m3;
  input.refNo = QStringLiteral(" ST-1 ");
  input.loadport = QString();
  const StowJob job = jobs->createJob(input);

  EXPECT_EQ(job.name, "Wheat to Alexandria");
  EXPECT_EQ(job.vessel, QString("MV Corn"));
  EXPECT_FALSE(job.port);
  EXPECT_EQ(job.status, StowJobStatus::active);

  const DbRow stored = row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {job.id});
  EXPECT_EQ(stored.asText(QStringLiteral("date")), QString("2025-03-07"));
  EXPECT_EQ(stored.asText(QStringLiteral("cargo_type")), QString("stowage"));
  EXPECT_EQ(stored.asText(QStringLiteral("mode")), QString("n/a"));
  EXPECT_EQ(stored.asText(QStringLiteral("survey_type")), QString("n/a"));
  EXPECT_EQ(stored.asInt(QStringLiteral("hold_count")), 5);
  EXPECT_EQ(stored.asInt(QStringLiteral("offline_mode")), 0);
  EXPECT_EQ(stored.asText(QStringLiteral("job_uuid")), QString("job-uuid-1"));
  EXPECT_EQ(stored.asInt(QStringLiteral("owner_user_id")), 77);
  EXPECT_EQ(stored.asInt(QStringLiteral("cloud_version")), 0);
  EXPECT_EQ(stored.asText(QStringLiteral("created_at")), kT0);
  EXPECT_EQ(stored.asText(QStringLiteral("updated_at")), kT0);

  const DbRow settings = row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {job.id});
  EXPECT_EQ(settings.asText(QStringLiteral("unit_system")), QString("m3"));
  EXPECT_EQ(settings.asText(QStringLiteral("ref_no")), QString("ST-1"));
  EXPECT_TRUE(isNull(settings.value(QStringLiteral("loadport"))));
  EXPECT_EQ(settings.asText(QStringLiteral("server_id"))->size(), 36);
  EXPECT_EQ(settings.asText(QStringLiteral("created_at")), kT0);

  StowHoldRepository holds(*app);
  const auto list = holds.holdsForJob(job.id);
  ASSERT_EQ(list.size(), 5u);
  QSet<QString> serverIds;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].holdNo, static_cast<long long>(i + 1));
    EXPECT_FALSE(list[i].capacityM3);
    const DbRow h = row(QStringLiteral("stow_holds"), QStringLiteral("id = ?"), {list[i].id});
    EXPECT_EQ(h.asInt(QStringLiteral("sort_order")), static_cast<long long>(i));
    EXPECT_EQ(h.asText(QStringLiteral("created_at")), kT0);
    serverIds.insert(*h.asText(QStringLiteral("server_id")));
  }
  EXPECT_EQ(serverIds.size(), 5);

  // No holds at all, and an empty name stays an empty text.
  const StowJob bare = create(0, QStringLiteral("  "));
  EXPECT_EQ(bare.name, "");
  EXPECT_TRUE(holds.holdsForJob(bare.id).empty());
}

TEST_F(StowRepositoryTest, CreateJobThatFailsHalfWayLeavesNothing) {
  // A hold that cannot be inserted (a trigger refuses the third) rolls back
  // the job, its settings and the holds already written.
  db().execute(
      QStringLiteral("CREATE TRIGGER refuse_hold BEFORE INSERT ON stow_holds WHEN NEW.hold_no = 3 "
                     "BEGIN SELECT RAISE(ABORT, 'no third hold'); END"));
  EXPECT_THROW(create(4), DatabaseError);
  for (const char* table : {"jobs", "stow_job_data", "stow_holds"}) {
    EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
  }
  EXPECT_NO_THROW(create(2));
}

TEST_F(StowRepositoryTest, ListsAndCountsSeeOnlyStowageJobsInTheirOrder) {
  const StowJob first = create(1, QStringLiteral("first"));
  later(10s);
  const StowJob second = create(1, QStringLiteral("second"));
  later(10s);
  const StowJob third = create(1, QStringLiteral("third"));
  const long long foreignActive = insertForeignJob();
  const long long foreignDone = insertForeignJob(QStringLiteral("draft_survey"), QStringLiteral("completed"));

  auto ids = [](const std::vector<StowJob>& list) {
    std::vector<long long> out;
    for (const StowJob& j : list) out.push_back(j.id);
    return out;
  };
  EXPECT_EQ(ids(jobs->listActiveJobs()), (std::vector<long long>{third.id, second.id, first.id}));

  later(10s);
  jobs->completeJob(first.id);
  later(10s);
  jobs->completeJob(third.id);
  EXPECT_EQ(ids(jobs->listActiveJobs()), (std::vector<long long>{second.id}));
  EXPECT_EQ(ids(jobs->listCompletedJobs()), (std::vector<long long>{third.id, first.id}));
  EXPECT_EQ(jobs->countJobsByStatus(StowJobStatus::active), 1);
  EXPECT_EQ(jobs->countJobsByStatus(StowJobStatus::completed), 2);

  // An archived job is in neither list but is counted when asked for.
  db().execute(QStringLiteral("UPDATE jobs SET status = 'archived' WHERE id = ?"), {second.id});
  EXPECT_TRUE(jobs->listActiveJobs().empty());
  EXPECT_EQ(jobs->countJobsByStatus(StowJobStatus::archived), 1);

  // Another module's job is neither found, changed nor deleted.
  EXPECT_FALSE(jobs->jobById(foreignActive));
  const DbRow before = row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {foreignActive});
  jobs->completeJob(foreignActive);
  jobs->reopenJob(foreignDone);
  jobs->updateVessel(foreignActive, QStringLiteral("MV Intruder"));
  jobs->deleteJob(foreignActive);
  EXPECT_EQ(row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {foreignActive}).columns(), before.columns());
  EXPECT_EQ(row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {foreignDone}).asText(QStringLiteral("status")),
            QString("completed"));
  EXPECT_FALSE(jobs->jobById(424242));
}

TEST_F(StowRepositoryTest, CompleteReopenUpdateVesselAndDelete) {
  const StowJob job = create(2);
  const QString completedAt = later(60s);
  jobs->completeJob(job.id);
  DbRow stored = row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {job.id});
  EXPECT_EQ(stored.asText(QStringLiteral("status")), QString("completed"));
  EXPECT_EQ(stored.asText(QStringLiteral("completed_at")), completedAt);
  EXPECT_EQ(stored.asText(QStringLiteral("updated_at")), completedAt);
  EXPECT_EQ(jobs->jobById(job.id)->status, StowJobStatus::completed);

  const QString reopenedAt = later(60s);
  jobs->reopenJob(job.id);
  stored = row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {job.id});
  EXPECT_EQ(stored.asText(QStringLiteral("status")), QString("active"));
  EXPECT_TRUE(isNull(stored.value(QStringLiteral("completed_at"))));
  EXPECT_EQ(stored.asText(QStringLiteral("updated_at")), reopenedAt);

  struct VesselCase {
    QString typed;
    std::optional<QString> stored;
  };
  for (const VesselCase& c : {VesselCase{QStringLiteral("  MV Barley "), QStringLiteral("MV Barley")},
                              VesselCase{QStringLiteral("   "), std::nullopt}}) {
    const QString at = later(1s);
    jobs->updateVessel(job.id, c.typed);
    stored = row(QStringLiteral("jobs"), QStringLiteral("id = ?"), {job.id});
    EXPECT_EQ(stored.asText(QStringLiteral("vessel")), c.stored);
    EXPECT_EQ(stored.asText(QStringLiteral("updated_at")), at);
  }

  StowGradeRepository grades(*app);
  StowEntryRepository entries(*app);
  const long long grade = grades.insertGrade(job.id, QStringLiteral("Wheat"), 0xFF1565C0, 1.3, 0);
  entries.upsertCell(job.id, StowHoldRepository(*app).holdsForJob(job.id)[0].id, grade, StowDataset::plan, 0, 100.0);
  jobs->deleteJob(job.id);
  EXPECT_FALSE(jobs->jobById(job.id));
  for (const char* table : {"stow_job_data", "stow_holds", "stow_grades", "stow_entries"}) {
    EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
  }
}

TEST_F(StowRepositoryTest, SettingsRowEnsuredAndUpdatedByColumnMap) {
  StowJobDataRepository data(*app);
  const long long jobId = insertForeignJob(QStringLiteral("stowage"));
  EXPECT_FALSE(data.dataForJob(jobId));
  const StowJobData ensured = data.ensureRow(jobId);
  EXPECT_EQ(ensured.unitSystem, StowUnitSystem::cuft);
  EXPECT_FALSE(ensured.contractQtyMt);
  EXPECT_FALSE(ensured.finalSeededAt);
  const DbRow first = row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {jobId});

  later(5s);
  data.ensureRow(jobId);  // present: nothing written
  EXPECT_EQ(row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {jobId}).columns(), first.columns());

  data.updateFields(jobId, DbRow());  // empty: not even updated_at
  EXPECT_EQ(row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {jobId}).columns(), first.columns());

  const DbRow fields({{QStringLiteral("contract_qty_mt"), 50000.0},
                      {QStringLiteral("tolerance_pct"), 5LL},
                      {QStringLiteral("discharge_port"), QStringLiteral("Alexandria")},
                      {QStringLiteral("updated_at"), QStringLiteral("caller's own")}});
  const QString at = later(5s);
  data.updateFields(jobId, fields);
  EXPECT_EQ(fields.columns().size(), 4u);  // the caller's map is untouched
  const StowJobData read = *data.dataForJob(jobId);
  EXPECT_EQ(read.contractQtyMt, 50000.0);
  EXPECT_EQ(read.tolerancePct, 5.0);
  EXPECT_EQ(read.dischargePort, QString("Alexandria"));
  EXPECT_EQ(
      row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {jobId}).asText(QStringLiteral("updated_at")),
      at);

  // A column name that is not the table's is refused before anything is written.
  EXPECT_THROW(data.updateFields(jobId, DbRow({{QStringLiteral("ref_no = 'x' --"), 1LL}})), std::invalid_argument);
  // An id without a row changes nothing and reports nothing.
  EXPECT_NO_THROW(data.updateFields(jobId + 100, fields));
}

TEST_F(StowRepositoryTest, HoldAndGradeFlagRules) {
  const StowJob job = create(1);
  StowHoldRepository holds(*app);
  StowGradeRepository grades(*app);
  const long long hold = holds.holdsForJob(job.id)[0].id;
  auto capacity = [&] { return holds.holdsForJob(job.id)[0].capacityM3; };

  struct HoldCase {
    const char* name;
    std::optional<double> capacityM3;
    bool clear;
    std::optional<double> expected;
  };
  for (const HoldCase& c :
       {HoldCase{"given", 5000.0, false, 5000.0}, HoldCase{"clear wins", 4000.0, true, std::nullopt},
        HoldCase{"given again", 4500.0, false, 4500.0},
        HoldCase{"no capacity also clears", std::nullopt, false, std::nullopt}}) {
    const QString at = later(1s);
    holds.updateHold(hold, c.capacityM3, c.clear);
    EXPECT_EQ(capacity(), c.expected) << c.name;
    EXPECT_EQ(row(QStringLiteral("stow_holds"), QStringLiteral("id = ?"), {hold}).asText(QStringLiteral("updated_at")),
              at)
        << c.name;
  }

  const long long grade = grades.insertGrade(job.id, QStringLiteral("  Wheat  "), 0xFF1565C0, 1.3, 0);
  struct GradeCase {
    const char* name;
    std::optional<double> factor;
    bool clear;
    std::optional<double> expected;
  };
  for (const GradeCase& c :
       {GradeCase{"no factor keeps it", std::nullopt, false, 1.3}, GradeCase{"factor replaces it", 1.45, false, 1.45},
        GradeCase{"clear wins over a factor", 1.5, true, std::nullopt},
        GradeCase{"factor sets it again", 1.2, false, 1.2}}) {
    const QString at = later(1s);
    grades.updateGrade(grade, QStringLiteral(" Barley "), 0xFF2E7D32, c.factor, c.clear);
    const StowGrade read = grades.gradesForJob(job.id)[0];
    EXPECT_EQ(read.assumedSfM3PerMt, c.expected) << c.name;
    EXPECT_EQ(read.name, "Barley") << c.name;
    EXPECT_EQ(read.colour, 0xFF2E7D32u) << c.name;
    EXPECT_EQ(
        row(QStringLiteral("stow_grades"), QStringLiteral("id = ?"), {grade}).asText(QStringLiteral("updated_at")), at)
        << c.name;
  }
}

TEST_F(StowRepositoryTest, HoldsAndGradesComeInTheirStoredOrder) {
  const StowJob job = create(0);
  StowHoldRepository holds(*app);
  StowGradeRepository grades(*app);
  const long long h3 = holds.insertHold(job.id, 3, 0);
  const long long h1 = holds.insertHold(job.id, 1, 1);
  const long long h2 = holds.insertHold(job.id, 2, 1);
  std::vector<long long> holdIds;
  for (const StowHold& h : holds.holdsForJob(job.id)) holdIds.push_back(h.id);
  EXPECT_EQ(holdIds, (std::vector<long long>{h3, h1, h2}));

  const long long gB = grades.insertGrade(job.id, QStringLiteral("B"), 1, std::nullopt, 1);
  const long long gA = grades.insertGrade(job.id, QStringLiteral("A"), 2, std::nullopt, 0);
  const long long gC = grades.insertGrade(job.id, QStringLiteral("C"), 3, std::nullopt, 1);
  std::vector<long long> gradeIds;
  for (const StowGrade& g : grades.gradesForJob(job.id)) gradeIds.push_back(g.id);
  EXPECT_EQ(gradeIds, (std::vector<long long>{gA, gB, gC}));
  EXPECT_FALSE(grades.gradesForJob(job.id)[0].assumedSfM3PerMt);

  holds.deleteHold(h1);
  grades.deleteGrade(gB);
  EXPECT_EQ(holds.holdsForJob(job.id).size(), 2u);
  EXPECT_EQ(grades.gradesForJob(job.id).size(), 2u);
}

class StowEntryTest : public StowRepositoryTest {
 protected:
  void SetUp() override {
    StowRepositoryTest::SetUp();
    job = create(2).id;
    const auto list = StowHoldRepository(*app).holdsForJob(job);
    holdA = list[0].id;
    holdB = list[1].id;
    StowGradeRepository grades(*app);
    gradeX = grades.insertGrade(job, QStringLiteral("X"), 1, std::nullopt, 0);
    gradeY = grades.insertGrade(job, QStringLiteral("Y"), 2, std::nullopt, 1);
    entries = std::make_unique<StowEntryRepository>(*app);
  }
  DbRow settings() { return row(QStringLiteral("stow_job_data"), QStringLiteral("job_id = ?"), {job}); }

  std::unique_ptr<StowEntryRepository> entries;
  long long job = 0, holdA = 0, holdB = 0, gradeX = 0, gradeY = 0;
};

TEST_F(StowEntryTest, UpsertCellKeepsOneEntryWithTheLastValuesWritten) {
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 0, 1000.0);
  const QString at = later(1s);
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 2, 1250.5);
  auto plan = entries->entriesForJob(job, StowDataset::plan);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].tonnageMt, 1250.5);
  EXPECT_EQ(plan[0].layerOrder, 2);
  const DbRow stored = row(QStringLiteral("stow_entries"), QStringLiteral("id = ?"), {plan[0].id});
  EXPECT_EQ(stored.asText(QStringLiteral("created_at")), kT0);
  EXPECT_EQ(stored.asText(QStringLiteral("updated_at")), at);

  // None empties the tonnage and keeps the entry.
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 2, std::nullopt);
  plan = entries->entriesForJob(job, StowDataset::plan);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_FALSE(plan[0].tonnageMt);

  // The same cell in the other dataset is an entry of its own.
  entries->upsertCell(job, holdA, gradeX, StowDataset::finalData, 0, 990.0);
  EXPECT_EQ(entries->entriesForJob(job, StowDataset::plan).size(), 1u);
  ASSERT_EQ(entries->entriesForJob(job, StowDataset::finalData).size(), 1u);
  EXPECT_EQ(entries->entriesForJob(job, StowDataset::finalData)[0].tonnageMt, 990.0);

  // A cell of a grade that does not exist is refused by its foreign key.
  EXPECT_THROW(entries->upsertCell(job, holdA, 999, StowDataset::plan, 0, 1.0), DatabaseError);

  entries->deleteEntry(plan[0].id);
  EXPECT_TRUE(entries->entriesForJob(job, StowDataset::plan).empty());
}

TEST_F(StowEntryTest, EntriesComeByHoldLayerThenIdAndGradesCountBothDatasets) {
  entries->upsertCell(job, holdB, gradeX, StowDataset::plan, 0, 1.0);
  entries->upsertCell(job, holdA, gradeY, StowDataset::plan, 0, 2.0);
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 1, 3.0);
  entries->upsertCell(job, holdA, gradeX, StowDataset::finalData, 0, std::nullopt);
  std::vector<double> order;
  for (const StowEntry& e : entries->entriesForJob(job, StowDataset::plan)) order.push_back(*e.tonnageMt);
  EXPECT_EQ(order, (std::vector<double>{2.0, 3.0, 1.0}));

  StowGradeRepository grades(*app);
  EXPECT_EQ(grades.entryCountForGrade(gradeX), 3);  // two plan, one empty final
  EXPECT_EQ(grades.entryCountForGrade(gradeY), 1);
  EXPECT_EQ(grades.entryCountForGrade(999), 0);
  grades.deleteGrade(gradeX);
  EXPECT_EQ(entries->entriesForJob(job, StowDataset::plan).size(), 1u);
  EXPECT_TRUE(entries->entriesForJob(job, StowDataset::finalData).empty());
}

TEST_F(StowEntryTest, ReorderLayersTouchesOnlyTheListedEntriesOfThatHoldAndDataset) {
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 0, 1.0);
  entries->upsertCell(job, holdA, gradeY, StowDataset::plan, 1, 2.0);
  entries->upsertCell(job, holdB, gradeX, StowDataset::plan, 5, 3.0);
  entries->upsertCell(job, holdA, gradeX, StowDataset::finalData, 7, 4.0);
  auto idOf = [&](long long hold, long long grade, StowDataset dataset) {
    for (const StowEntry& e : entries->entriesForJob(job, dataset)) {
      if (e.holdId == hold && e.gradeId == grade) return e.id;
    }
    return -1LL;
  };
  const long long ax = idOf(holdA, gradeX, StowDataset::plan);
  const long long ay = idOf(holdA, gradeY, StowDataset::plan);
  const long long bx = idOf(holdB, gradeX, StowDataset::plan);
  const long long axFinal = idOf(holdA, gradeX, StowDataset::finalData);

  // Y to the bottom; the other hold's entry and the final entry are listed but
  // belong elsewhere, so they keep their layers.
  entries->reorderLayers(holdA, StowDataset::plan, {ay, bx, ax, axFinal});
  auto layerOf = [&](long long id, StowDataset dataset) {
    for (const StowEntry& e : entries->entriesForJob(job, dataset)) {
      if (e.id == id) return e.layerOrder;
    }
    return -1LL;
  };
  EXPECT_EQ(layerOf(ay, StowDataset::plan), 0);
  EXPECT_EQ(layerOf(ax, StowDataset::plan), 2);
  EXPECT_EQ(layerOf(bx, StowDataset::plan), 5);
  EXPECT_EQ(layerOf(axFinal, StowDataset::finalData), 7);

  // An entry missing from the list keeps its layer.
  entries->reorderLayers(holdA, StowDataset::plan, {ax});
  EXPECT_EQ(layerOf(ax, StowDataset::plan), 0);
  EXPECT_EQ(layerOf(ay, StowDataset::plan), 0);
}

TEST_F(StowEntryTest, SeedFinalFromPlanCopiesOnlyMissingCellsAndStampsTheFirstTime) {
  // No plan: nothing written.
  EXPECT_EQ(entries->seedFinalFromPlan(job), 0);
  EXPECT_TRUE(isNull(settings().value(QStringLiteral("final_seeded_at"))));

  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 0, 1000.0);
  entries->upsertCell(job, holdB, gradeY, StowDataset::plan, 3, std::nullopt);
  entries->upsertCell(job, holdA, gradeX, StowDataset::finalData, 1, 980.0);
  const QString firstSeed = later(30s);
  EXPECT_EQ(entries->seedFinalFromPlan(job), 1);
  const auto finals = entries->entriesForJob(job, StowDataset::finalData);
  ASSERT_EQ(finals.size(), 2u);
  EXPECT_EQ(finals[0].holdId, holdA);
  EXPECT_EQ(finals[0].tonnageMt, 980.0);  // the existing final cell is not changed
  EXPECT_EQ(finals[0].layerOrder, 1);
  EXPECT_EQ(finals[1].holdId, holdB);
  EXPECT_EQ(finals[1].gradeId, gradeY);
  EXPECT_FALSE(finals[1].tonnageMt);  // an empty plan cell copies as empty
  EXPECT_EQ(finals[1].layerOrder, 3);
  EXPECT_EQ(settings().asText(QStringLiteral("final_seeded_at")), firstSeed);
  EXPECT_EQ(settings().asText(QStringLiteral("updated_at")), firstSeed);

  // Again: nothing left to copy, the first time stays.
  later(30s);
  EXPECT_EQ(entries->seedFinalFromPlan(job), 0);
  EXPECT_EQ(settings().asText(QStringLiteral("final_seeded_at")), firstSeed);

  // A new plan cell later is copied, and the first time still stays.
  entries->upsertCell(job, holdB, gradeX, StowDataset::plan, 0, 500.0);
  later(30s);
  EXPECT_EQ(entries->seedFinalFromPlan(job), 1);
  EXPECT_EQ(settings().asText(QStringLiteral("final_seeded_at")), firstSeed);
  EXPECT_EQ(entries->entriesForJob(job, StowDataset::finalData).size(), 3u);
}

TEST_F(StowEntryTest, SeedFinalFromPlanIsOneTransaction) {
  entries->upsertCell(job, holdA, gradeX, StowDataset::plan, 0, 1.0);
  entries->upsertCell(job, holdB, gradeX, StowDataset::plan, 0, 2.0);
  db().execute(QStringLiteral("CREATE TRIGGER refuse_final BEFORE INSERT ON stow_entries "
                              "WHEN NEW.dataset = 'final' AND NEW.hold_id = %1 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(holdB));
  EXPECT_THROW(entries->seedFinalFromPlan(job), DatabaseError);
  EXPECT_TRUE(entries->entriesForJob(job, StowDataset::finalData).empty());
  EXPECT_TRUE(isNull(settings().value(QStringLiteral("final_seeded_at"))));
}

TEST_F(StowRepositoryTest, OperationsBeforeTheDatabaseOpensFailWithTheStateError) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/never.db"));
  StowJobRepository repo(closed, identity);
  try {
    repo.listActiveJobs();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
  }
  EXPECT_THROW(StowEntryRepository(closed).seedFinalFromPlan(1), std::logic_error);
}

}  // namespace
