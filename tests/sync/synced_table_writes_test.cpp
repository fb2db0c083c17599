// Every repository write of the tables whose change triggers feed sync_dirty
// (the draft survey tables, vessel_details, job_photos) and of jobs, run twice
// on a database opened as the program opens it, with every module's tables
// and triggers: each run goes through, is read back, and marks a draft survey
// job for cloud sync when it changed one. A second run meets the job's row in
// sync_dirty left by the first, which is what a trigger's conflict handling
// got wrong.

#include "core/database/app_database.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/job_vessel_repository.h"
#include "core/logging/crash_logger.h"
#include "core/modules/module_registry.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/sync_store.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/draft_survey/repository/ds_job_copy_service.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "program_database.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tw;

namespace {

// The age given to all marks before a write. marked() and anyMarked() compare touched_at with it
// as text, which gives time order because ISO timestamps sort by year first. That holds only while
// touched_at is written in this form.
constexpr const char* kAged = "2000-01-01T00:00:00.000Z";

// One write of a repository: run(round) does it (round 1, then 2), check(round)
// reads it back.
struct TwiceCase {
  // Goes into the trace of each failure through std::string, so it must not be null.
  const char* name;
  // May throw a std::exception: runTwice() reports it as a failed write and skips the check of
  // that round.
  std::function<void(int round)> run;
  // Called right after a run that went through, so it can read the state and the marks that this
  // run alone left.
  std::function<void(int round)> check;
};

// gtest builds a new fixture object for each TEST_F, so the uuid counter starts over per test.
// Within a test the cases share one database and the local id lists, so they build on each other
// and their order matters.
class SyncedTableWritesTest : public test::TidewickTest {
 protected:
  // Members are built in the order of their declaration, after the base class that holds env, so
  // scratchDir() is ready for the database path. The identity lambda pads the counter to 12
  // decimal digits: the first uuid ends in 000000000001, the second in 000000000002, so no two
  // jobs get the same one. The second lambda gives the user id 42.
  SyncedTableWritesTest()
      : app(test::openProgramDatabase(env.scratchDir() + QStringLiteral("/program.db"))),
        identity([this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuids, 12, 10, QLatin1Char('0')); },
                 [] { return std::optional<long long>(42); }),
        crashLog(env.scratchDir() + QStringLiteral("/logs")) {
    test::awaitTask(crashLog.init());
  }

  SqliteDatabase& db() { return app->database(); }
  // A new repository for each call, so a read-back does not go through the object that did the
  // write. The temporary lives until the end of the full expression, so a task such as deleteJob()
  // has to be awaited in that same expression.
  DsJobRepository dsJobs() { return DsJobRepository(*app, nullptr, identity, storage, crashLog); }
  // As with dsJobs(), the temporary lives only for the full expression, so chains such as
  // surveys().tanks().addTank() must not keep the inner repository for later.
  DsSurveyRepository surveys() { return DsSurveyRepository(*app, nullptr, {}, {}); }

  // Creating a job already marks it, which is why a case has to age the marks before its own
  // write. The default name is relied on by the copy test, which expects it with " - Copy" added.
  long long newDraftSurveyJob(const QString& name = QStringLiteral("Pacific Dawn")) {
    return dsJobs()
        .createJob({name, QStringLiteral("MV Dawn"), QStringLiteral("Santos"), QDate(2025, 3, 5), DsOperation::loading},
                   QStringLiteral("Grain Co"), QStringLiteral("R-1"), QStringLiteral("Wheat"))
        .id;
  }

  // Every job's mark goes back in time, so a write's own mark shows.
  void ageMarks() { db().execute(QStringLiteral("UPDATE sync_dirty SET touched_at = ?"), {QLatin1String(kAged)}); }
  // The job's mark is newer than the aged one.
  bool marked(long long jobId) {
    // A job without a row in sync_dirty counts as not marked, the same as one whose mark is still
    // the aged one.
    const auto row = db().queryFirst(QStringLiteral("SELECT touched_at FROM sync_dirty WHERE job_id = ?"), {jobId});
    return row && *row->asText(QStringLiteral("touched_at")) > QLatin1String(kAged);
  }
  // Looks at the marks of all jobs, so expecting it to be false also catches a write that marks
  // the wrong job, which marked() for one id would miss.
  bool anyMarked() {
    return db()
        .queryFirst(QStringLiteral("SELECT 1 FROM sync_dirty WHERE touched_at > ?"), {QLatin1String(kAged)})
        .has_value();
  }
  // The text after FROM is passed in, so it can hold a join and a WHERE clause, with values bound
  // through params. COUNT(*) without GROUP BY returns one row even when nothing matches, so the
  // result can be dereferenced.
  long long count(const QString& sql, const DbParams& params = {}) {
    return *db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + sql, params)->asInt(QStringLiteral("c"));
  }

  // Both rounds of a case finish before the next case starts. A later case therefore meets the
  // result of two writes, for example two created jobs or a draft value from round 2.
  void runTwice(const std::vector<TwiceCase>& cases) {
    for (const TwiceCase& c : cases) {
      for (int round = 1; round <= 2; ++round) {
        // Names the case and the round in any failure reported from run or check, since the same
        // lambda lines serve both rounds.
        SCOPED_TRACE(std::string(c.name) + " run " + std::to_string(round));
        // The marks are aged and not deleted: the row must still be there in round 2, so that the
        // trigger meets a conflict instead of a plain insert.
        ageMarks();
        try {
          c.run(round);
        } catch (const std::exception& e) {
          // A non-fatal failure, so the remaining rounds and cases still run. The check is skipped
          // because it would read what the failed write did not produce, such as the last id of a
          // list that was never filled.
          ADD_FAILURE() << "the write failed: " << e.what();
          continue;
        }
        // Stands outside the try block, so an exception while reading back is not reported as a
        // failed write; it leaves the loop and ends the test.
        c.check(round);
      }
    }
  }

  // Declared first among the members, so it is built before them and destroyed after them.
  std::unique_ptr<AppDatabase> app;
  // Counted up by the identity lambda through the captured this, so the fixture must stay in place
  // while identity is in use.
  int uuids = 0;
  JobIdentity identity;
  PhotoStorageService storage;
  CrashLogger crashLog;
};

// Uses two draft survey jobs: one made by the repository, and a bare one for the writes that
// behave differently when data is still absent. The delete case comes last and removes a job from
// the first case, so the two main jobs stay usable throughout.
TEST_F(SyncedTableWritesTest, DraftSurveyJobAndJobDataWrites) {
  const long long job = newDraftSurveyJob();
  // Plain SQL goes round createJob(), which leaves the job without a vessel name as well.
  // fillVesselNameIfEmpty needs that to have something to fill in round 1.
  db().execute(
      QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) VALUES "
                     "('Bare', '2025-03-05', 'draft_survey', 'n/a', 't', 't')"));
  // Has to be read straight after the insert, since a later insert would replace the value.
  const long long bare = db().lastInsertRowId();  // no ds_job_data row yet
  // Gets one id per round of createJob. The check reads the last one, and the delete case uses the
  // first.
  std::vector<long long> created;
  // Builds a row with a single column, so the update is a partial one and a check knows which
  // value to look for.
  const auto fields = [](const char* column, const QString& value) {
    DbRow row;
    row.append(QLatin1String(column), value);
    return row;
  };

  runTwice({
      {"DsJobRepository::createJob",
       [&](int round) { created.push_back(newDraftSurveyJob(QStringLiteral("New %1").arg(round))); },
       [&](int round) {
         EXPECT_EQ(dsJobs().jobById(created.back())->name, QStringLiteral("New %1").arg(round));
         EXPECT_TRUE(marked(created.back()));
       }},
      {"DsJobRepository::updateJob",
       [&](int round) {
         // Name and date differ in each round (Dawn 1 on 6 March, Dawn 2 on 7 March), so the
         // second update is a real change too.
         dsJobs().updateJob(job, {QStringLiteral("Dawn %1").arg(round), QStringLiteral("MV Dawn"),
                                  QStringLiteral("Santos"), QDate(2025, 3, 5 + round), DsOperation::discharge});
       },
       [&](int round) {
         EXPECT_EQ(dsJobs().jobById(job)->name, QStringLiteral("Dawn %1").arg(round));
         EXPECT_TRUE(marked(job));
       }},
      {"DsJobRepository::completeJob", [&](int) { dsJobs().completeJob(job); },
       [&](int) {
         EXPECT_TRUE(dsJobs().jobById(job)->completedAt);
         // Round 2 completes a job that is already completed, and a new mark is expected all the
         // same.
         EXPECT_TRUE(marked(job));
       }},
      {"DsJobRepository::reactivateJob", [&](int) { dsJobs().reactivateJob(job); },
       [&](int) {
         EXPECT_FALSE(dsJobs().jobById(job)->completedAt);
         // The same holds here: round 2 reactivates a job that is already active and must still
         // mark it.
         EXPECT_TRUE(marked(job));
       }},
      {"DsJobDataRepository::updateFields",
       [&](int round) {
         DsJobDataRepository(*app, nullptr).updateFields(job, fields("account", QString::number(round)));
       },
       [&](int round) {
         EXPECT_EQ(DsJobDataRepository(*app, nullptr).dataForJob(job)->account, QString::number(round));
         EXPECT_TRUE(marked(job));
       }},
      {"DsJobDataRepository::updateOrCreateFields",
       [&](int round) {
         // Takes both paths: round 1 has to create the missing ds_job_data row, round 2 finds it
         // and updates it.
         DsJobDataRepository(*app, nullptr).updateOrCreateFields(bare, fields("our_ref", QString::number(round)));
       },
       [&](int round) {
         EXPECT_EQ(DsJobDataRepository(*app, nullptr).dataForJob(bare)->ourRef, QString::number(round));
         EXPECT_TRUE(marked(bare));
       }},
      {"JobVesselRepository::fillVesselNameIfEmpty",
       [&](int round) {
         // The return value tells whether a name was written: true in round 1, false in round 2
         // because the name is then set.
         EXPECT_EQ(JobVesselRepository(*app).fillVesselNameIfEmpty(bare, QStringLiteral("MV Bare")), round == 1);
       },
       [&](int round) {
         EXPECT_EQ(JobVesselRepository(*app).vesselNameFor(bare), QStringLiteral("MV Bare"));
         EXPECT_EQ(marked(bare), round == 1) << "the second finds a name and changes nothing";
       }},
      {"SyncStore::stamp",
       [&](int round) { EXPECT_TRUE(SyncStore::stamp(db(), job, QStringLiteral("h%1").arg(round), round)); },
       [&](int round) {
         // Read from the table directly; the round number served as the version, so 1 and then 2
         // are expected.
         EXPECT_EQ(db().queryFirst(QStringLiteral("SELECT cloud_version FROM jobs WHERE id = ?"), {job})
                       ->asInt(QStringLiteral("cloud_version")),
                   round);
         // A mark here would put a job that was just stamped back in line for sync.
         EXPECT_FALSE(anyMarked()) << "bookkeeping columns are not a change of the job";
       }},
      {"SyncStore::setError", [&](int) { SyncStore::setError(db(), job, QStringLiteral("server_error")); },
       [&](int) {
         EXPECT_EQ(dsJobs().jobById(job)->cloudError, QStringLiteral("server_error"));
         EXPECT_FALSE(anyMarked());
       }},
      {"DsJobRepository::deleteJob", [&](int) { test::awaitTask(dsJobs().deleteJob(created.front())); },
       [&](int) {
         // Both rounds delete the same id, so round 2 shows that deleting a job that is already
         // gone does not throw.
         EXPECT_FALSE(dsJobs().jobById(created.front()));
         // The job's data row has to go with the job, leaving no orphan behind.
         EXPECT_EQ(count(QStringLiteral("ds_job_data WHERE job_id = ?"), {created.front()}), 0);
       }},
  });
}

// The cases form a chain on one initial survey: tanks are added, changed, copied to an interim and
// then deleted, and the draft value left by updateFields is looked for again in the copied survey.
TEST_F(SyncedTableWritesTest, SurveyDeductibleTankDensityAndLogWrites) {
  const long long job = newDraftSurveyJob();
  // Made before the cases start, so that ensurePinnedSurvey below is tested on the final survey,
  // which does not exist yet.
  const DsSurvey initial = surveys().ensurePinnedSurvey(job, DsSurveyKind::initial);
  // Ends with four ids: two from addInterim at positions 0 and 1, then two from copyAsInterim.
  // deleteSurvey removes positions 0 and 1, the first of which holds copied tanks by then.
  std::vector<long long> interims;
  // One ballast tank per round of addTank. The first is updated later, and deleteTank takes
  // position 0 in round 1 and position 1 in round 2.
  std::vector<long long> tankIds;
  const auto draft = [](double value) {
    DbRow row;
    row.append(QStringLiteral("draft_fwd_p"), value);
    return row;
  };
  const auto tankWeight = [](double value) {
    DbRow row;
    row.append(QStringLiteral("weight_mt"), value);
    return row;
  };
  DsTankReading reading;
  reading.weightMt = 12.5;

  runTwice({
      {"DsSurveyRepository::ensurePinnedSurvey",
       [&](int) { surveys().ensurePinnedSurvey(job, DsSurveyKind::finalSurvey); },
       [&](int round) {
         EXPECT_EQ(count(QStringLiteral("ds_surveys WHERE job_id = ? AND kind = 'final'"), {job}), 1);
         EXPECT_EQ(marked(job), round == 1) << "the second finds the final survey";
       }},
      {"DsSurveyRepository::addInterim", [&](int) { interims.push_back(surveys().addInterim(job).id); },
       [&](int round) {
         // No interim exists before this case, so the count equals the round: 1, then 2.
         EXPECT_EQ(count(QStringLiteral("ds_surveys WHERE job_id = ? AND kind = 'intermediate'"), {job}), round);
         EXPECT_TRUE(marked(job));
       }},
      {"DsSurveyRepository::updateFields", [&](int round) { surveys().updateFields(initial.id, draft(5.0 + round)); },
       [&](int round) {
         // Gives 6.0 and then 7.0. The 7.0 stays on the survey and is what copyAsInterim has to
         // carry over.
         EXPECT_EQ(surveys().surveyById(initial.id)->draftFwdP, 5.0 + round);
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleRepository::setTotal",
       [&](int round) { surveys().deductibles().setTotal(initial.id, DsDeductibleCategory::ifo, 100.0 + round); },
       [&](int round) {
         EXPECT_EQ(surveys().deductibles().totalsForSurvey(initial.id).at(DsDeductibleCategory::ifo), 100.0 + round);
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleTankRepository::addTank",
       [&](int round) {
         tankIds.push_back(surveys()
                               .tanks()
                               .addTank(job, initial.id, DsDeductibleCategory::ballast,
                                        QStringLiteral("No. %1 DB").arg(round), reading)
                               .id);
       },
       [&](int round) {
         // Holds only while no other ballast tank is on the survey, so this case must come before
         // the standard roster is seeded.
         EXPECT_EQ(surveys().tanks().tanksFor(initial.id, DsDeductibleCategory::ballast).size(),
                   static_cast<size_t>(round));
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleTankRepository::updateTank",
       [&](int round) {
         surveys().tanks().updateTank(tankIds.front(), job, initial.id, DsDeductibleCategory::ballast,
                                      tankWeight(20.0 + round));
       },
       [&](int round) {
         // Expects the tank added first to come first in the list, with 21.0 and then 22.0 in
         // place of the 12.5 it was created with.
         EXPECT_EQ(surveys().tanks().tanksFor(initial.id, DsDeductibleCategory::ballast).front().weightMt,
                   20.0 + round);
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleTankRepository::seedStandardRoster", [&](int) { surveys().tanks().seedStandardRoster(initial.id); },
       [&](int round) {
         EXPECT_EQ(surveys().tanks().tanksFor(initial.id, DsDeductibleCategory::freshWater).size() > 0, true);
         EXPECT_EQ(marked(job), round == 1) << "the second finds every tank there";
       }},
      {"DsTankDensityRepository::setMode",
       [&](int round) {
         // The mode switches in each round, so both writes change something, and the survey is
         // left on the common mode before the common density is applied.
         surveys().densities().setMode(initial.id,
                                       round == 1 ? DsTankDensityMode::individual : DsTankDensityMode::common);
       },
       [&](int round) {
         EXPECT_EQ(surveys().densities().settingFor(initial.id).mode,
                   round == 1 ? DsTankDensityMode::individual : DsTankDensityMode::common);
         EXPECT_TRUE(marked(job));
       }},
      {"DsTankDensityRepository::applyCommonDensity",
       [&](int round) { surveys().densities().applyCommonDensity(initial.id, 1.020 + round / 1000.0); },
       [&](int round) {
         // Both sides come from the same expression (1.021, then 1.022), so an exact comparison of
         // the doubles works.
         EXPECT_EQ(surveys().densities().settingFor(initial.id).commonDensity, 1.020 + round / 1000.0);
         EXPECT_TRUE(marked(job));
       }},
      {"DsEntryLogRepository::logChange",
       [&](int round) {
         surveys().entryLog().logChange(QStringLiteral("Fwd P"), {QString::number(round), std::nullopt},
                                        DsLogOwner::survey(initial.id));
       },
       [&](int round) {
         // In round 2 the entry from round 1 is in the log as well, so finding "2" at the front
         // also checks that the newest entry comes first.
         EXPECT_EQ(surveys().entryLog().entriesForSurvey(initial.id).front().newValue, QString::number(round));
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleTankRepository::copyDeductiblesFrom",
       [&](int) { surveys().tanks().copyDeductiblesFrom(initial.id, QStringLiteral("Initial"), interims.front()); },
       [&](int) {
         // Both rounds copy to the same interim. Equal sizes after round 2 show that a repeated
         // copy does not add the tanks a second time.
         EXPECT_EQ(surveys().tanks().tanksFor(interims.front(), DsDeductibleCategory::ballast).size(),
                   surveys().tanks().tanksFor(initial.id, DsDeductibleCategory::ballast).size());
         EXPECT_TRUE(marked(job));
       }},
      {"DsSurveyRepository::copyAsInterim", [&](int) { interims.push_back(surveys().copyAsInterim(initial.id).id); },
       [&](int) {
         // The value left by round 2 of updateFields: 5.0 + 2.
         EXPECT_EQ(surveys().surveyById(interims.back())->draftFwdP, 7.0);
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleTankRepository::deleteTank",
       [&](int round) {
         surveys().tanks().deleteTank(tankIds[static_cast<size_t>(round - 1)], job, DsDeductibleCategory::ballast);
       },
       [&](int round) {
         EXPECT_EQ(count(QStringLiteral("ds_deductible_tanks WHERE id = ?"), {tankIds[static_cast<size_t>(round - 1)]}),
                   0);
         EXPECT_TRUE(marked(job));
       }},
      {"DsDeductibleRepository::setTotal(none)",
       [&](int) { surveys().deductibles().setTotal(initial.id, DsDeductibleCategory::ifo, std::nullopt); },
       [&](int round) {
         // Passing no value removes the category from the totals instead of storing a zero, so the
         // key itself must be gone.
         EXPECT_FALSE(surveys().deductibles().totalsForSurvey(initial.id).contains(DsDeductibleCategory::ifo));
         EXPECT_EQ(marked(job), round == 1) << "the second finds nothing to delete";
       }},
      {"DsSurveyRepository::deleteSurvey",
       [&](int round) { surveys().deleteSurvey(interims[static_cast<size_t>(round - 1)]); },
       [&](int round) {
         EXPECT_FALSE(surveys().surveyById(interims[static_cast<size_t>(round - 1)]));
         // The job has to be marked although the survey row that led to it no longer exists.
         EXPECT_TRUE(marked(job));
       }},
  });
}

// The photo cases follow one another: two photos go into one bucket, both move to the general
// bucket, and each round of deletePhoto then takes one away. The last case clears the particulars
// written by the first.
TEST_F(SyncedTableWritesTest, ParticularsAndPhotoWrites) {
  const long long job = newDraftSurveyJob();
  VesselDetailsRepository particulars(*app);
  JobPhotosRepository photos(*app, storage);
  std::vector<JobPhoto> added;

  runTwice({
      {"VesselDetailsRepository::upsert",
       [&](int round) {
         VesselParticulars p;
         p.flag = QStringLiteral("Flag %1").arg(round);
         p.dwt = 58000.0 + round;
         particulars.upsert(job, VesselDetails(job, p));
       },
       [&](int round) {
         EXPECT_EQ(particulars.forJob(job)->flag(), QStringLiteral("Flag %1").arg(round));
         EXPECT_EQ(particulars.forJob(job)->dwt(), 58000.0 + round);
         EXPECT_TRUE(marked(job));
       }},
      {"JobPhotosRepository::insertPhoto",
       [&](int round) {
         // The test itself puts no file at this path, so the later deletes work on photos that
         // have only their rows.
         added.push_back(
             photos.insertPhoto(job, QStringLiteral("ds_particulars"),
                                QStringLiteral("photos/%1/job/ds_particulars/p%2.jpg").arg(job).arg(round)));
       },
       [&](int round) {
         EXPECT_EQ(photos.photosForBucket(job, QStringLiteral("ds_particulars")).size(), round);
         EXPECT_TRUE(marked(job));
       }},
      {"JobPhotosRepository::reassignBucketToGeneral",
       [&](int round) {
         // Returns how many photos were moved: the two inserted above in round 1, none in round 2
         // because the bucket is empty by then.
         EXPECT_EQ(photos.reassignBucketToGeneral(job, QStringLiteral("ds_particulars")), round == 1 ? 2 : 0);
       },
       [&](int round) {
         EXPECT_EQ(photos.photosForBucket(job, QStringLiteral("general")).size(), 2);
         EXPECT_EQ(marked(job), round == 1);
       }},
      {"JobPhotosRepository::deletePhoto",
       [&](int round) {
         // The bucket is read again in each round, so the front photo is one that still exists;
         // the count goes from 2 to 1 to 0.
         test::awaitTask(photos.deletePhoto(photos.photosForBucket(job, QStringLiteral("general")).front()));
         (void)round;
       },
       [&](int round) {
         EXPECT_EQ(photos.photosForBucket(job, QStringLiteral("general")).size(), 2 - round);
         EXPECT_TRUE(marked(job));
       }},
      {"JobPhotosRepository::deleteBucket",
       [&](int round) {
         // The bucket is filled anew in each round, so that round 2 also has a photo to delete.
         photos.insertPhoto(job, QStringLiteral("hold_1"), QStringLiteral("photos/%1/job/hold_1/h.jpg").arg(job));
         // The insert above marks the job itself. Without ageing the marks again, the check could
         // not tell whether deleteBucket marked anything.
         ageMarks();
         EXPECT_EQ(test::awaitTask(photos.deleteBucket(job, QStringLiteral("hold_1"))), 1);
         (void)round;
       },
       [&](int) {
         EXPECT_TRUE(photos.photosForBucket(job, QStringLiteral("hold_1")).isEmpty());
         EXPECT_TRUE(marked(job));
       }},
      {"VesselDetailsRepository::upsert(empty)", [&](int) { particulars.upsert(job, VesselDetails(job, {})); },
       [&](int round) {
         EXPECT_FALSE(particulars.forJob(job));
         EXPECT_EQ(marked(job), round == 1) << "the second finds no row to delete";
       }},
  });
}

// The job gets a tank and particulars before the export, so the copy and the replacing import have
// child rows in several tables to carry over, not just the job's own row.
TEST_F(SyncedTableWritesTest, JobCopyAndBundleReplaceWrites) {
  const long long job = newDraftSurveyJob();
  const DsSurvey initial = surveys().ensurePinnedSurvey(job, DsSurveyKind::initial);
  DsTankReading reading;
  reading.weightMt = 40.0;
  surveys().tanks().addTank(job, initial.id, DsDeductibleCategory::ballast, QStringLiteral("Fore Peak"), reading);
  VesselParticulars p;
  p.flag = QStringLiteral("Malta");
  VesselDetailsRepository(*app).upsert(job, VesselDetails(job, p));

  // Captured by reference in codecFor below, so it has to outlive every use of the collaborators.
  ModuleRegistry registry;
  registry.registerManifest(draftSurveyManifest(*app));
  JobBundleCollaborators collaborators;
  collaborators.database = app.get();
  collaborators.documentsRoot = [this] { return env.documentsDir(); };
  collaborators.codecFor = [&registry](const QString& cargo) { return registry.codecFor(cargo); };
  // The same user id that identity gives the jobs created in this test.
  collaborators.currentUserId = [] { return std::optional<long long>(42); };
  const QString bundle = env.scratchDir() + QStringLiteral("/job.twjob");
  // Exported once, before the cases, so both rounds of the import read the same bundle.
  test::awaitTask(JobBundleWriter(collaborators).exportJob(job, bundle));
  std::vector<long long> copies;

  runTwice({
      {"DsJobCopyService::copyJob", [&](int) { copies.push_back(DsJobCopyService(*app).copyJob(job)); },
       [&](int) {
         // Each round copies the original and not the previous copy, so both copies carry the same
         // name.
         EXPECT_EQ(dsJobs().jobById(copies.back())->name, QStringLiteral("Pacific Dawn - Copy"));
         EXPECT_EQ(VesselDetailsRepository(*app).forJob(copies.back())->flag(), QStringLiteral("Malta"));
         EXPECT_EQ(count(QStringLiteral("ds_surveys WHERE job_id = ?"), {copies.back()}), 1);
         // The mark is looked up for the new job, not for the one it was copied from.
         EXPECT_TRUE(marked(copies.back()));
       }},
      {"JobBundleImporter::importFile(replace)",
       [&](int) {
         // Answers at once and captures nothing, so the coroutine does not depend on the lifetime
         // of the lambda.
         ExistingJobCallback replace = [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> {
           co_return ExistingJobDecision::replace;
         };
         const ImportResult result = test::awaitTask(JobBundleImporter(collaborators).importFile(bundle, replace));
         EXPECT_EQ(result.replaced, 1);
       },
       [&](int) {
         // Checks two things: no second job with the same uuid appears, and the job keeps its
         // local id. Under a new id the inner query would give NULL and the count would be 0.
         EXPECT_EQ(count(QStringLiteral("jobs WHERE job_uuid = (SELECT job_uuid FROM jobs WHERE id = ?)"), {job}), 1);
         EXPECT_EQ(VesselDetailsRepository(*app).forJob(job)->flag(), QStringLiteral("Malta"));
         // One tank was exported. Old rows left in place beside the imported ones would make this
         // 2.
         EXPECT_EQ(count(QStringLiteral("ds_deductible_tanks t JOIN ds_surveys s ON s.id = t.survey_id "
                                        "WHERE s.job_id = ?"),
                         {job}),
                   1);
         EXPECT_TRUE(marked(job));
       }},
  });
}

// Jobs of the modules that do not sync go through the same triggers (on
// jobs, vessel_details and job_photos), which must let them through and mark
// nothing.
TEST_F(SyncedTableWritesTest, OtherModulesJobWritesMarkNothing) {
  VesselDetailsRepository particulars(*app);
  coil::JobRepository coilJobs(*app, identity, particulars);
  HcJobRepository hcJobs(*app, identity, particulars);
  StowJobRepository stowJobs(*app, identity);
  VesselParticulars p;
  // Passes the IMO check digit rule: 9*7 + 0*6 + 7*5 + 4*4 + 7*3 + 2*2 = 139, which ends in the
  // last digit, 9.
  p.imoNumber = QStringLiteral("9074729");
  // A form builds a new record, with a new server id, for every job it creates.
  const auto withImo = [&p] { return VesselDetails(0, p); };
  std::vector<long long> coilIds;
  std::vector<long long> hcIds;
  std::vector<long long> stowIds;
  // The create cases pass 1 and 2 and the update cases 6 and 7 (round + 5), so an updated name
  // cannot be mistaken for one set at creation.
  const auto coilFields = [](int round) {
    coil::JobFields f;
    f.name = QStringLiteral("Coils %1").arg(round);
    f.vessel = QStringLiteral("MV Steel");
    f.date = QDate(2025, 3, 5);
    f.holdCount = 2;
    return f;
  };
  const auto hcValues = [](int round) {
    HcJobValues v;
    v.name = QStringLiteral("Holds %1").arg(round);
    v.date = QDate(2025, 3, 5);
    v.holdCount = 2;
    return v;
  };

  runTwice({
      {"coil::JobRepository::createJob",
       [&](int round) {
         coilIds.push_back(coilJobs.createJob(coilFields(round), coil::JobMode::barcode, withImo()).id);
       },
       [&](int) {
         EXPECT_EQ(particulars.forJob(coilIds.back())->imoNumber(), QStringLiteral("9074729"));
         // This test creates no draft survey job, so sync_dirty should have no fresh mark for any
         // job at all, whichever module wrote.
         EXPECT_FALSE(anyMarked());
       }},
      {"coil::JobRepository::updateJob", [&](int round) { coilJobs.updateJob(coilIds.front(), coilFields(round + 5)); },
       [&](int round) {
         EXPECT_EQ(coilJobs.getJobById(coilIds.front())->name, QStringLiteral("Coils %1").arg(round + 5));
         EXPECT_FALSE(anyMarked());
       }},
      {"coil::JobRepository::setStatus", [&](int) { coilJobs.setStatus(coilIds.front(), coil::JobStatus::completed); },
       [&](int) {
         EXPECT_EQ(coilJobs.getJobById(coilIds.front())->status, coil::JobStatus::completed);
         EXPECT_TRUE(coilJobs.getJobById(coilIds.front())->completedAt);
         EXPECT_FALSE(anyMarked());
       }},
      {"coil::JobRepository::setStatus(reactivate)",
       [&](int) { coilJobs.setStatus(coilIds.front(), coil::JobStatus::active); },
       [&](int) {
         EXPECT_EQ(coilJobs.getJobById(coilIds.front())->status, coil::JobStatus::active);
         // Going back to active must also clear the completion time that the case before has set.
         EXPECT_FALSE(coilJobs.getJobById(coilIds.front())->completedAt);
         EXPECT_FALSE(anyMarked());
       }},
      {"VesselDetailsRepository::upsert(coil job)",
       [&](int round) {
         // The job already has a vessel_details row from createJob(), so both rounds write over
         // existing details.
         VesselParticulars q;
         q.flag = QString::number(round);
         particulars.upsert(coilIds.front(), VesselDetails(coilIds.front(), q));
       },
       [&](int round) {
         EXPECT_EQ(particulars.forJob(coilIds.front())->flag(), QString::number(round));
         EXPECT_FALSE(anyMarked());
       }},
      {"coil::JobRepository::deleteJob",
       [&](int round) { test::awaitTask(coilJobs.deleteJob(coilIds[static_cast<size_t>(round - 1)])); },
       [&](int round) { EXPECT_FALSE(coilJobs.getJobById(coilIds[static_cast<size_t>(round - 1)])); }},
      {"HcJobRepository::createJob",
       [&](int round) { hcIds.push_back(hcJobs.createJob(hcValues(round), withImo()).id); },
       [&](int) {
         EXPECT_EQ(hcJobs.vesselDetailsForJob(hcIds.back())->imoNumber(), QStringLiteral("9074729"));
         EXPECT_FALSE(anyMarked());
       }},
      {"HcJobRepository::updateJob", [&](int round) { hcJobs.updateJob(hcIds.front(), hcValues(round + 5)); },
       [&](int round) {
         EXPECT_EQ(hcJobs.jobById(hcIds.front())->name, QStringLiteral("Holds %1").arg(round + 5));
         EXPECT_FALSE(anyMarked());
       }},
      {"HcJobRepository::setStatus", [&](int) { hcJobs.setStatus(hcIds.front(), HcJobStatus::completed); },
       [&](int) {
         EXPECT_EQ(hcJobs.jobById(hcIds.front())->status, HcJobStatus::completed);
         EXPECT_TRUE(hcJobs.jobById(hcIds.front())->completedAt);
         EXPECT_FALSE(anyMarked());
       }},
      {"HcJobRepository::setStatus(reactivate)", [&](int) { hcJobs.setStatus(hcIds.front(), HcJobStatus::active); },
       [&](int) {
         EXPECT_EQ(hcJobs.jobById(hcIds.front())->status, HcJobStatus::active);
         EXPECT_FALSE(hcJobs.jobById(hcIds.front())->completedAt);
         EXPECT_FALSE(anyMarked());
       }},
      {"HcJobRepository::deleteJob",
       [&](int round) { test::awaitTask(hcJobs.deleteJob(hcIds[static_cast<size_t>(round - 1)])); },
       [&](int round) { EXPECT_FALSE(hcJobs.jobById(hcIds[static_cast<size_t>(round - 1)])); }},
      {"StowJobRepository::createJob",
       [&](int round) {
         // The vessel is left unset here and is written by the updateVessel case below.
         StowNewJob j;
         j.name = QStringLiteral("Stow %1").arg(round);
         j.date = QDate(2025, 3, 5);
         j.holdCount = 2;
         stowIds.push_back(stowJobs.createJob(j).id);
       },
       [&](int round) {
         EXPECT_EQ(stowJobs.jobById(stowIds.back())->name, QStringLiteral("Stow %1").arg(round));
         EXPECT_FALSE(anyMarked());
       }},
      {"StowJobRepository::updateVessel",
       [&](int round) { stowJobs.updateVessel(stowIds.front(), QStringLiteral("MV %1").arg(round)); },
       [&](int round) {
         EXPECT_EQ(stowJobs.jobById(stowIds.front())->vessel, QStringLiteral("MV %1").arg(round));
         EXPECT_FALSE(anyMarked());
       }},
      {"StowJobRepository::completeJob", [&](int) { stowJobs.completeJob(stowIds.front()); },
       [&](int) {
         EXPECT_EQ(stowJobs.jobById(stowIds.front())->status, StowJobStatus::completed);
         EXPECT_FALSE(anyMarked());
       }},
      {"StowJobRepository::reopenJob", [&](int) { stowJobs.reopenJob(stowIds.front()); },
       [&](int) {
         EXPECT_EQ(stowJobs.jobById(stowIds.front())->status, StowJobStatus::active);
         EXPECT_FALSE(anyMarked());
       }},
      {"StowJobRepository::deleteJob", [&](int round) { stowJobs.deleteJob(stowIds[static_cast<size_t>(round - 1)]); },
       [&](int round) { EXPECT_FALSE(stowJobs.jobById(stowIds[static_cast<size_t>(round - 1)])); }},
  });
}

}  // namespace
