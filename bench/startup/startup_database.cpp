// Writes the database of a documents folder for the start-up measurement,
// through the program's own schema (every module's tables and triggers, as
// start-up installs them) and its repositories: draft survey jobs, each with
// its initial survey, and stowage, steel coil and hold condition jobs. Every
// fourth job of each module is active, the others are completed.
//
//   tw_startup_database <documents folder> [--draft-survey N] [--others N]
//
// Defaults: 10,000 draft survey jobs and 300 of each other module. An
// existing database in the folder is replaced.

#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "main_desktop.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBatch = 500;  // jobs per transaction

QString jobName(const char* module, int i) { return QStringLiteral("%1 %2").arg(QLatin1String(module)).arg(i + 1); }
QString vesselName(int i) { return QStringLiteral("MV Startup %1").arg(i % 97 + 1); }
QDate jobDate(int i) { return QDate(2024, 1, 1).addDays(i % 700); }
bool isActive(int i) { return i % 4 == 0; }

// Runs make(i) for i in 0..count-1, kBatch jobs to a transaction.
template <typename F>
void inBatches(tw::SqliteDatabase& db, int count, F make) {
  for (int first = 0; first < count; first += kBatch) {
    db.transaction([&](tw::SqliteDatabase&) {
      for (int i = first; i < std::min(count, first + kBatch); ++i) make(i);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <documents folder> [--draft-survey N] [--others N]\n", argv[0]);
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  int draftSurveys = 10000;
  int others = 300;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--draft-survey") == 0) {
      draftSurveys = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--others") == 0) {
      others = std::atoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // Photos and reports the repositories place go to the same folder.
  qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(folder));
  QCoreApplication app(argc, argv);
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + QLatin1String(tw::AppDatabase::kFileName);
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));

  tw::AppDatabase database(path);
  tw::registerProgramDatabaseModules(database);
  database.initialize();
  tw::SqliteDatabase& db = database.database();

  tw::JobIdentity& identity = tw::JobIdentity::shared();
  tw::VesselDetailsRepository particulars(database);

  tw::DsJobRepository dsJobs(database);
  tw::DsSurveyRepository dsSurveys(database, nullptr, nullptr, []() { return QStringLiteral("Start-up bench"); });
  inBatches(db, draftSurveys, [&](int i) {
    const tw::DsJob job = dsJobs.createJob(
        {jobName("Draft survey", i), vesselName(i), QStringLiteral("Rotterdam"), jobDate(i), tw::DsOperation::loading},
        QStringLiteral("Account %1").arg(i % 13), QStringLiteral("REF-%1").arg(i), QStringLiteral("Iron ore"));
    dsSurveys.ensurePinnedSurvey(job.id, tw::DsSurveyKind::initial);
    if (!isActive(i)) dsJobs.completeJob(job.id);
  });

  tw::StowJobRepository stowJobs(database, identity);
  inBatches(db, others, [&](int i) {
    tw::StowNewJob job;
    job.name = jobName("Stowage", i);
    job.vessel = vesselName(i);
    job.port = QStringLiteral("Santos");
    job.date = jobDate(i);
    job.holdCount = 5;
    const tw::StowJob created = stowJobs.createJob(job);
    if (!isActive(i)) stowJobs.completeJob(created.id);
  });

  tw::coil::JobRepository coilJobs(database, identity, particulars);
  inBatches(db, others, [&](int i) {
    tw::coil::JobFields fields;
    fields.name = jobName("Coil", i);
    fields.vessel = vesselName(i);
    fields.port = QStringLiteral("Antwerp");
    fields.date = jobDate(i);
    fields.holdCount = 4;
    const tw::coil::Job job = coilJobs.createJob(fields, tw::coil::JobMode::barcode, tw::VesselDetails(0));
    if (!isActive(i)) coilJobs.setStatus(job.id, tw::coil::JobStatus::completed);
  });

  tw::HcJobRepository hcJobs(database, identity, particulars);
  inBatches(db, others, [&](int i) {
    tw::HcJobValues values;
    values.name = jobName("Hold condition", i);
    values.vessel = vesselName(i);
    values.port = QStringLiteral("Singapore");
    values.date = jobDate(i);
    values.holdCount = 5;
    const tw::HcJob job = hcJobs.createJob(values, tw::VesselDetails(0));
    if (!isActive(i)) hcJobs.setStatus(job.id, tw::HcJobStatus::completed);
  });

  std::printf("%s: %d draft survey jobs, %d stowage, %d steel coil and %d hold condition jobs\n", qPrintable(path),
              draftSurveys, others, others, others);
  return 0;
}
