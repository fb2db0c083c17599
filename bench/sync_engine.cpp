// What a sync cycle spends on local jobs: the content hash of one large draft
// survey job built from the database (20 surveys, 2,000 entry-log rows; the
// target is under 10 ms), and seeding the statuses of 300 such jobs when sync
// switches on.

#include "core/sync/sync_engine.h"
#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/sync/device_label.h"
#include "core/sync/job_content_hash.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_state.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/draft_survey/export/ds_job_bundle_codec.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

using tw::bench::runTask;

constexpr long long kUser = 42;
constexpr int kJobs = 300;
constexpr int kSurveys = 20;
constexpr int kLogRows = 2000;

// One draft survey job with its data row, surveys, totals and entry log.
long long addLargeJob(tw::SqliteDatabase& db, int n) {
  db.execute(
      QStringLiteral("INSERT INTO jobs (name, vessel, port, date, cargo_type, mode, status, hold_count, "
                     "offline_mode, survey_type, created_at, updated_at, job_uuid, owner_user_id, cloud_version, "
                     "cloud_hash) VALUES (?, 'MV Pacific Dawn', 'Rotterdam', '2025-03-01', 'draft_survey', "
                     "'n/a', 'active', 5, 0, 'discharge', '2025-03-01T08:00:00.000Z', "
                     "'2025-03-01T09:00:00.000Z', ?, ?, 3, ?)"),
      {QStringLiteral("Discharge %1").arg(n), QStringLiteral("bench-%1-4b8e-9a51-0c2d3e4f5a6b").arg(n), kUser,
       QString(64, QLatin1Char('a'))});
  const long long job = db.lastInsertRowId();
  db.execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, account, our_ref, lbp, table_density, "
                            "created_at, updated_at) VALUES (?, ?, 'Ocean Grain', 'R-17', 189.99, 1.025, 't', 't')"),
             {job, QStringLiteral("data-%1").arg(job)});
  for (int s = 0; s < kSurveys; ++s) {
    const QString kind = s == 0              ? QStringLiteral("initial")
                         : s == kSurveys - 1 ? QStringLiteral("final")
                                             : QStringLiteral("intermediate");
    db.execute(QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, draft_fwd_p, draft_fwd_s, "
                              "draft_aft_p, draft_aft_s, lcf_mode, lcf_value, created_at, updated_at) VALUES (?, ?, ?, "
                              "?, ?, ?, ?, ?, 'midships', -1.75, 't', 't')"),
               {QStringLiteral("s-%1-%2").arg(job).arg(s), job, kind, s == kSurveys - 1 ? 1000000 : s, 5.125 + s,
                5.13 + s, 6.2 + s, 6.21 + s});
    const long long survey = db.lastInsertRowId();
    db.execute(QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                              "updated_at) VALUES (?, ?, 'ballast', 1234.567, 't', 't')"),
               {QStringLiteral("d-%1-%2").arg(job).arg(s), survey});
    for (int r = 0; r < kLogRows / kSurveys; ++r) {
      db.execute(QStringLiteral("INSERT INTO ds_entry_log (survey_id, field_key, old_value, new_value, changed_at, "
                                "device_label) VALUES (?, 'Fwd P', ?, ?, ?, 'Deck laptop')"),
                 {survey, QString::number(5.0 + r * 0.01), QString::number(5.01 + r * 0.01),
                  QStringLiteral("2025-03-02T10:%1:00.000Z").arg(r % 60, 2, 10, QLatin1Char('0'))});
    }
  }
  return job;
}

struct Fixture {
  Fixture() : app(dir.filePath(QStringLiteral("bench.db"))) {
    app.registerModule(std::make_shared<tw::DraftSurveyDatabaseModule>());
    app.initialize();
    tw::SqliteDatabase& db = app.database();
    tw::SqliteDatabase::Transaction tx(db);
    for (int n = 0; n < kJobs; ++n) {
      const long long job = addLargeJob(db, n);
      if (n == 0) firstJob = job;
    }
    db.execute(QStringLiteral("DELETE FROM sync_dirty"));
    tx.commit();
  }

  tw::JobBundleCollaborators collaborators() {
    tw::JobBundleCollaborators c;
    c.database = &app;
    c.documentsRoot = [root = dir.path()] { return root; };
    c.codecFor = [](const QString& cargo) -> std::shared_ptr<const tw::JobBundleCodec> {
      return cargo == QLatin1String("draft_survey") ? tw::DsJobBundleCodec::shared() : nullptr;
    };
    c.currentUserId = [] { return std::optional<long long>(kUser); };
    return c;
  }

  QTemporaryDir dir;
  tw::AppDatabase app;
  long long firstJob = 0;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The engine's hash of a job: its document as the bundle writer builds it, digested.
void BM_JobHashFromDatabase(benchmark::State& state) {
  Fixture& f = fixture();
  tw::JobBundleWriter writer(f.collaborators());
  for (auto _ : state) {
    const tw::Json document = runTask(writer.buildJobJson(f.firstJob));
    benchmark::DoNotOptimize(tw::JobContentHash::compute(document));
  }
}
BENCHMARK(BM_JobHashFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves: building the document, and digesting it.
void BM_JobDocumentFromDatabase(benchmark::State& state) {
  Fixture& f = fixture();
  tw::JobBundleWriter writer(f.collaborators());
  for (auto _ : state) benchmark::DoNotOptimize(runTask(writer.buildJobJson(f.firstJob)));
}
BENCHMARK(BM_JobDocumentFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JobHashOfDocument(benchmark::State& state) {
  Fixture& f = fixture();
  const tw::Json document = runTask(tw::JobBundleWriter(f.collaborators()).buildJobJson(f.firstJob));
  for (auto _ : state) benchmark::DoNotOptimize(tw::JobContentHash::compute(document));
}
BENCHMARK(BM_JobHashOfDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshLocalStatuses300Jobs(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    tw::SyncState syncState;
    tw::OpenJobs open;
    tw::DeviceLabel label([] { return QStringLiteral("Bench"); });
    tw::SyncEngine::Options o;
    o.database = [&f]() -> tw::SqliteDatabase& { return f.app.database(); };
    o.userId = [] { return std::optional<long long>(kUser); };
    o.state = &syncState;
    o.openJobs = &open;
    o.deviceLabel = &label;
    o.bundles = f.collaborators();
    tw::SyncEngine engine(o);
    runTask(engine.refreshLocalStatuses());
    benchmark::DoNotOptimize(syncState.statusOf(f.firstJob));
  }
}
BENCHMARK(BM_RefreshLocalStatuses300Jobs)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
