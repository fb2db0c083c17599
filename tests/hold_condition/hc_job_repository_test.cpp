// Hold condition jobs on a real database file: creation with particulars and
// first areas in one transaction, reading rules, lists and counts, status
// changes, edits that leave areas alone, and deletion of rows and folders.

#include "modules/hold_condition/repository/hc_job_repository.h"
#include "core/database/row_reader.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "hc_test_support.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tw;
using tw::test::awaitTask;
using tw::test::HoldConditionTest;

namespace {

// Marks a file immutable while alive, so that even root cannot remove it or
// the folder holding it; false from held() where the file system or the
// user's rights do not allow the mark.
class ImmutableFile {
 public:
  // Setting the mark can fail without an error being thrown, so a test must ask held() before
  // relying on it.
  explicit ImmutableFile(const QString& path) : path_(path.toStdString()) { held_ = setFlag(true); }
  // Clears the mark only if it was set here. A file left immutable could not be removed when the
  // scratch folder is cleaned up.
  ~ImmutableFile() {
    if (held_) setFlag(false);
  }
  // Not copyable, since the first copy to die would clear the mark while the other still reports
  // it as held.
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool held() const { return held_; }

 private:
  bool setFlag(bool on) {
    // Read access is enough, as the flags are changed through ioctl and not by writing to the
    // file.
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The set call replaces the whole flag word. The current flags are therefore read first and
    // only the one bit is changed, which keeps the others.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::string path_;
  bool held_ = false;
};

// Fixture around one repository with its real collaborators. Values and particulars come from the
// helpers, and raw rows are read back beside the repository's own reading, so that what is stored
// and what is returned can be checked separately.
class HcJobRepositoryTest : public HoldConditionTest {
 protected:
  // Valid input with every field filled; a test overrides only the fields it is about.
  HcJobValues values(int holds, const QString& name = QStringLiteral("Survey")) {
    HcJobValues v;
    v.name = name;
    v.vessel = QStringLiteral("Ocean Star");
    v.port = QStringLiteral("Rotterdam");
    v.date = QDate(2025, 3, 5);
    v.holdCount = holds;
    v.purpose = HcSurveyPurpose::onHire;
    return v;
  }
  // Pass std::nullopt for particulars without any content, for which no row is to be stored.
  VesselDetails particulars(std::optional<QString> imo = QStringLiteral("9123456")) {
    VesselParticulars p;
    p.imoNumber = imo;
    return VesselDetails(0, p);
  }
  // Gives the row as stored, before HcJob interprets it. The job must exist, because the result is
  // dereferenced without a check.
  DbRow jobRow(long long id) { return *db().queryFirst("SELECT * FROM jobs WHERE id = ?", {id}); }
  // Writes times as raw text, so a test can use forms that differ from the repository's own, such
  // as no fraction or microseconds. A null completedAt stores NULL.
  void setStamps(long long id, const char* status, const char* completedAt, const char* updatedAt) {
    db().execute(
        "UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?",
        {QString::fromLatin1(status), completedAt ? DbValue{QString::fromLatin1(completedAt)} : DbValue{DbNull{}},
         QString::fromLatin1(updatedAt), id});
  }
  QList<long long> ids(const std::vector<HcJob>& list) {
    QList<long long> out;
    for (const HcJob& j : list) out << j.id;
    return out;
  }
  // Adds up both sync tables. Tests expect 0 after creating, editing, changing status and
  // deleting, since hold condition jobs must queue nothing for the sync.
  int syncRows() {
    return count("SELECT (SELECT COUNT(*) FROM sync_dirty) + (SELECT COUNT(*) FROM sync_pending_deletes) AS n");
  }

  // Each job gets a new UUID but the same owner, 42, which the creation test looks for in the row.
  JobIdentity identity{[] { return UuidGenerator::generate(); }, [] { return std::optional<long long>(42); }};
  VesselDetailsRepository vesselDetails{database};
  ReportGenerationsRepository reports{database, storage};
  // Declared last because members initialise in order and this one is given the three above.
  HcJobRepository jobs{database, identity, vesselDetails, storage, reports};
};

// Covers creation in one go: the returned job, the raw row, the areas and the particulars. The
// test clock does not move, so every timestamp must be the same text.
TEST_F(HcJobRepositoryTest, CreateStoresTheJobParticularsAndFirstAreasWithOneStamp) {
  HcJobValues v = values(5, QStringLiteral("  Off-hire Rotterdam "));
  v.vessel = QStringLiteral("  Ocean Star \t");
  // Only blanks: after trimming nothing is left, and the port has to be stored as NULL, not as an
  // empty string.
  v.port = QStringLiteral("   ");
  const HcJob job = jobs.createJob(v, particulars());

  EXPECT_EQ(job.name, "Off-hire Rotterdam");
  EXPECT_EQ(job.vessel, "Ocean Star");
  EXPECT_EQ(job.port, std::nullopt);
  EXPECT_EQ(job.date, QDate(2025, 3, 5));
  EXPECT_EQ(job.status, HcJobStatus::active);
  EXPECT_EQ(job.holdCount, 5);
  EXPECT_EQ(job.purpose, HcSurveyPurpose::onHire);
  EXPECT_EQ(job.completedAt, std::nullopt);

  const DbRow row = jobRow(job.id);
  const QString now = QStringLiteral("2024-05-01T16:05:00.000Z");
  // The jobs table is shared with other kinds of survey; this column is what tells the hold
  // condition jobs apart.
  EXPECT_EQ(row.asText("cargo_type"), QStringLiteral("hold_condition"));
  EXPECT_EQ(row.asText("mode"), QStringLiteral("n/a"));
  EXPECT_EQ(row.asInt("offline_mode"), 0);
  EXPECT_EQ(row.asInt("hold_count"), 5);
  EXPECT_EQ(row.asText("survey_type"), QStringLiteral("on_hire"));
  EXPECT_EQ(row.asText("date"), QStringLiteral("2025-03-05"));
  EXPECT_TRUE(isNull(row.value("port")));
  EXPECT_EQ(row.asText("created_at"), now);
  EXPECT_EQ(row.asText("updated_at"), now);
  EXPECT_EQ(row.asInt("owner_user_id"), 42);
  EXPECT_EQ(row.asInt("cloud_version"), 0);
  // 32 hexadecimal digits and four hyphens, the usual text form of a UUID.
  EXPECT_EQ(row.asText("job_uuid")->size(), 36);

  // Five holds numbered from 1, with the main deck after them, so the area count is the hold count
  // plus one.
  QStringList labels;
  for (const HcArea& a : areas.listAreasForJob(job.id)) labels << a.displayLabel();
  EXPECT_EQ(labels, QStringList({"Hold 1", "Hold 2", "Hold 3", "Hold 4", "Hold 5", "Main Deck"}));
  // Counts only areas whose two stamps both equal the job's, so an area stamped separately would
  // lower the 6.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_areas WHERE job_id = ? AND created_at = ? AND updated_at = ?",
                  {job.id, now, now}),
            6);
  // Every area needs a server id of its own; a shared one would reduce the distinct count.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT server_id) AS n FROM hc_areas"), 6);
  EXPECT_EQ(jobs.vesselDetailsForJob(job.id)->imoNumber(), "9123456");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM vessel_details WHERE job_id = ? AND created_at = ?", {job.id, now}), 1);
  EXPECT_EQ(syncRows(), 0);

  // No holds (or fewer than none): the main deck only; no particulars, no row.
  for (int holds : {0, -2}) {
    // With 0 or -2 holds the job is still created; a negative number must not fail or produce odd
    // areas.
    const HcJob bare = jobs.createJob(values(holds), particulars(std::nullopt));
    QStringList only;
    for (const HcArea& a : areas.listAreasForJob(bare.id)) only << a.displayLabel();
    EXPECT_EQ(only, QStringList({"Main Deck"})) << holds;
    EXPECT_EQ(jobs.vesselDetailsForJob(bare.id), std::nullopt);
  }
}

// Creation is all or nothing. One trigger refuses the particulars and the other an area, so the
// failure comes at different points, and each time all three tables must be empty again.
TEST_F(HcJobRepositoryTest, AFailingInsertLeavesNoJobNoParticularsAndNoArea) {
  const char* triggers[] = {
      "CREATE TRIGGER t BEFORE INSERT ON vessel_details BEGIN SELECT RAISE(ABORT, 'particulars refused'); END",
      "CREATE TRIGGER t BEFORE INSERT ON hc_areas WHEN NEW.area_type = 'main_deck' "
      "BEGIN SELECT RAISE(ABORT, 'area refused'); END",
  };
  for (const char* trigger : triggers) {
    SCOPED_TRACE(trigger);
    db().execute(QString::fromLatin1(trigger));
    EXPECT_THROW(jobs.createJob(values(3), particulars()), DatabaseError);
    // Both triggers are called t, so the first has to go before the second can be created.
    db().execute("DROP TRIGGER t");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM jobs"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_areas"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM vessel_details"), 0);
  }
}

TEST_F(HcJobRepositoryTest, RowsReadByTheirRules) {
  const long long id = jobs.createJob(values(2), particulars()).id;
  struct Case {
    const char* column;
    DbValue value;
    HcSurveyPurpose purpose;
    int holdCount;
  };
  // The purpose is read leniently: NULL, an unknown word or a different case ("On_Hire") all
  // become condition, so a row from elsewhere still opens. A NULL hold count reads as 1. In the
  // other rows the stored 2 must come through unchanged.
  const Case readable[] = {
      {"survey_type", DbNull{}, HcSurveyPurpose::condition, 2},
      {"survey_type", QStringLiteral("discharging"), HcSurveyPurpose::condition, 2},
      {"survey_type", QStringLiteral("On_Hire"), HcSurveyPurpose::condition, 2},
      {"survey_type", QStringLiteral("off_hire"), HcSurveyPurpose::offHire, 2},
      {"survey_type", QStringLiteral("pre_loading"), HcSurveyPurpose::preLoading, 2},
      {"survey_type", QStringLiteral("insurance"), HcSurveyPurpose::insurance, 2},
      {"hold_count", DbNull{}, HcSurveyPurpose::onHire, 1},
  };
  // The jobs table requires both columns, so these rows are built by hand.
  for (const Case& c : readable) {
    SCOPED_TRACE(c.column);
    DbRow row = jobRow(id);
    DbRow changed;
    // Copies the stored row column by column and swaps in the one value under test, so every other
    // column keeps a valid value.
    for (const auto& [name, v] : row.columns()) changed.append(name, name == c.column ? c.value : v);
    const HcJob job = HcJob::fromRow(changed);
    EXPECT_EQ(job.purpose, c.purpose);
    EXPECT_EQ(job.holdCount, c.holdCount);
  }

  // A draft survey job is not a hold condition job.
  const long long draft = addJob("draft_survey");
  // A job of another kind gives the same empty result as an id that does not exist, so no caller
  // can open it here by mistake.
  EXPECT_EQ(jobs.jobById(draft), std::nullopt);
  EXPECT_EQ(jobs.jobById(9999), std::nullopt);
  EXPECT_TRUE(jobs.jobById(id).has_value());

  // Unlike the purpose, an unknown status is refused. Replacing it by a default would put the job
  // on the wrong list.
  db().execute("UPDATE jobs SET status = 'paused' WHERE id = ?", {id});
  try {
    jobs.jobById(id);
    // Reached only if the read did not throw; without it the test would pass silently.
    ADD_FAILURE() << "an unknown status was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown HcJobStatus: paused");
  }

  // Also sets the status back, so that the date is the only fault left. A single unreadable row
  // makes the whole list throw instead of being left out.
  db().execute("UPDATE jobs SET status = 'active', date = '05/03/2025' WHERE id = ?", {id});
  EXPECT_THROW(jobs.listActiveJobs(), RowFormatError);
  // Each step repairs the column broken before it and breaks the next, so each exception has a
  // single cause.
  db().execute("UPDATE jobs SET date = '2025-03-05', completed_at = 'later' WHERE id = ?", {id});
  EXPECT_THROW(jobs.jobById(id), RowFormatError);
  db().execute("UPDATE jobs SET completed_at = NULL, updated_at = 'x' WHERE id = ?", {id});
  EXPECT_THROW(jobs.jobById(id), RowFormatError);
}

TEST_F(HcJobRepositoryTest, StatusChangesListsAndCounts) {
  const long long a = jobs.createJob(values(1, "a"), particulars()).id;
  // Moves the clock so that the second job is newer; the active list is expected newest first, b
  // before a.
  clock->advance(std::chrono::seconds(1));
  const long long b = jobs.createJob(values(1, "b"), particulars()).id;
  addJob("draft_survey");
  EXPECT_EQ(ids(jobs.listActiveJobs()), (QList<long long>{b, a}));
  // Called without an argument it counts completed jobs: 0 here with two active ones, 1 after the
  // first is completed.
  EXPECT_EQ(jobs.countJobsByStatus(), 0);

  clock->advance(std::chrono::seconds(1));
  jobs.setStatus(a, HcJobStatus::completed);
  // The start time 16:05:00 plus the two advances of one second.
  EXPECT_EQ(jobRow(a).asText("completed_at"), QStringLiteral("2024-05-01T16:05:02.000Z"));
  EXPECT_EQ(jobs.jobById(a)->status, HcJobStatus::completed);
  EXPECT_TRUE(jobs.jobById(a)->completedAt.has_value());
  EXPECT_EQ(ids(jobs.listActiveJobs()), (QList<long long>{b}));
  EXPECT_EQ(ids(jobs.listCompletedJobs()), (QList<long long>{a}));
  EXPECT_EQ(jobs.countJobsByStatus(), 1);

  clock->advance(std::chrono::seconds(1));
  jobs.setStatus(a, HcJobStatus::active);
  // Going back to active clears the completion time, so a reactivated job does not keep an old
  // day. The change itself is stamped in updated_at.
  EXPECT_TRUE(isNull(jobRow(a).value("completed_at")));
  EXPECT_EQ(jobRow(a).asText("updated_at"), QStringLiteral("2024-05-01T16:05:03.000Z"));
  EXPECT_EQ(jobs.countJobsByStatus(), 0);

  jobs.setStatus(b, HcJobStatus::archived);
  // Only completed sets a completion time. An archived job has none and appears in neither list.
  EXPECT_TRUE(isNull(jobRow(b).value("completed_at")));
  EXPECT_EQ(jobs.jobById(b)->status, HcJobStatus::archived);
  EXPECT_EQ(ids(jobs.listActiveJobs()), (QList<long long>{a}));
  EXPECT_TRUE(jobs.listCompletedJobs().empty());
  EXPECT_EQ(syncRows(), 0);
}

TEST_F(HcJobRepositoryTest, CompletedJobsNewestFirstByInstantThenHighestId) {
  std::vector<long long> id;
  // The clock stands still, so the six jobs share their creation time and differ in order only by
  // id and by the stamps set below.
  for (int i = 0; i < 6; ++i) id.push_back(jobs.createJob(values(0), particulars(std::nullopt)).id);
  // Completed jobs sort by completion instant, or by their last update when they have none, which
  // puts id[2] on 4 March between the others. As text, "10:00:00.001500Z" sorts before "10:00:00Z"
  // because "." comes before "Z", yet it is 1.5 ms later and must be first.
  setStamps(id[0], "completed", "2025-03-01T10:00:00Z", "2025-03-01T10:00:00Z");         // last week
  setStamps(id[1], "completed", "2025-03-07T10:00:00Z", "2025-03-07T10:00:00Z");         // yesterday
  setStamps(id[2], "completed", nullptr, "2025-03-04T10:00:00Z");                        // by its update
  setStamps(id[3], "completed", "2025-03-07T10:00:00.001500Z", "2025-03-01T00:00:00Z");  // later, though before as text
  setStamps(id[4], "completed", "2025-03-07T10:00:00.000Z", "2025-03-01T00:00:00Z");     // ties with id[1]
  setStamps(id[5], "active", nullptr, "2025-03-09T00:00:00Z");
  // id[4] and id[1] name the same instant with and without a fraction, so the higher id goes
  // first. id[5] has the newest update but is active and stays out.
  EXPECT_EQ(ids(jobs.listCompletedJobs()), (QList<long long>{id[3], id[4], id[1], id[2], id[0]}));
  EXPECT_EQ(jobs.countJobsByStatus(), 5);
}

TEST_F(HcJobRepositoryTest, AreaCountsAndEdits) {
  const long long three = jobs.createJob(values(2), particulars()).id;
  const long long four = addJob();
  // The plain job has no areas and is absent from the map instead of mapped to 0, so callers must
  // supply the zero themselves.
  EXPECT_EQ(jobs.areaCountsForJobs({three, four}), (QMap<long long, int>{{three, 3}}));

  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  VesselDetailsRepository closedDetails(closed);
  HcJobRepository closedJobs(closed, identity, closedDetails, storage, reports);
  // An empty list of ids is answered without a query, so it works even on a database that was
  // never opened; one id is enough to make it throw.
  EXPECT_TRUE(closedJobs.areaCountsForJobs({}).isEmpty());
  EXPECT_THROW(closedJobs.areaCountsForJobs({1}), std::logic_error);
  EXPECT_THROW(closedJobs.createJob(values(1), particulars()), std::logic_error);

  // An edit from 5 to 7 holds keeps the five hold areas; status, completion
  // and identity stay.
  const HcJob job = jobs.createJob(values(5), particulars());
  // Completed before the edit, so that completed_at holds a real time and its survival can be
  // checked below.
  jobs.setStatus(job.id, HcJobStatus::completed);
  const DbRow before = jobRow(job.id);
  clock->advance(std::chrono::minutes(1));
  HcJobValues edited = values(7, QStringLiteral(" Renamed "));
  edited.vessel = QStringLiteral(" ");
  edited.port = QStringLiteral(" Antwerp ");
  // A year below 1000 must be padded to four digits, as in "0987-01-02", or the stored date would
  // lose its fixed form.
  edited.date = QDate(987, 1, 2);
  edited.purpose = HcSurveyPurpose::insurance;
  jobs.updateJob(job.id, edited);
  const DbRow after = jobRow(job.id);
  EXPECT_EQ(after.asText("name"), QStringLiteral("Renamed"));
  EXPECT_TRUE(isNull(after.value("vessel")));
  EXPECT_EQ(after.asText("port"), QStringLiteral("Antwerp"));
  EXPECT_EQ(after.asText("date"), QStringLiteral("0987-01-02"));
  EXPECT_EQ(after.asInt("hold_count"), 7);
  EXPECT_EQ(after.asText("survey_type"), QStringLiteral("insurance"));
  EXPECT_EQ(after.asText("updated_at"), QStringLiteral("2024-05-01T16:06:00.000Z"));
  // These columns are not part of an edit; each must equal the row read before it.
  for (const char* kept : {"status", "completed_at", "created_at", "job_uuid", "owner_user_id", "mode"}) {
    EXPECT_EQ(after.value(kept), before.value(kept)) << kept;
  }
  // Raising the hold count to 7 adds no areas: the five holds and the main deck remain, and the
  // highest area number stays 5.
  EXPECT_EQ(jobs.areaCountsForJobs({job.id}), (QMap<long long, int>{{job.id, 6}}));
  EXPECT_EQ(count("SELECT MAX(area_number) AS n FROM hc_areas WHERE job_id = ?", {job.id}), 5);
  EXPECT_EQ(syncRows(), 0);
}

// Fills two jobs with the same kinds of data and deletes one. The second shows that the delete
// reaches neither rows nor folders of another job.
TEST_F(HcJobRepositoryTest, DeleteRemovesEveryRowByCascadeAndBothFolders) {
  const HcJob job = jobs.createJob(values(2), particulars());
  const HcJob other = jobs.createJob(values(1), particulars());
  HcRecommendationRepository recommendations(database);
  for (const HcJob& j : {job, other}) {
    const HcArea hold = areas.listAreasForJob(j.id).front();
    // The finding, its photo and the area photo below hang on the job at different depths, so the
    // cascade has to pass from job to area to finding to photo.
    const HcFinding finding = addFinding(hold.id, HcSeverity::critical);
    findings.insertPhotos(finding.id, {writePhoto(hc::findingPhotoFolder(j.id, finding.id) + "/f.jpg")});
    recommendations.generateFromFindings(j.id);
    recommendations.create(j.id, HcRecommendationPriority::low, "paint", std::nullopt);
    JobPhotosRepository(database, storage)
        .insertPhoto(j.id, hc::areaPhotoCategory(hold.id),
                     writePhoto(JobPhotoCategory::folderFor(j.id, hc::areaPhotoCategory(hold.id)) + "/a.jpg"));
    // The row is inserted directly and its file written separately below, so that there is a
    // report to delete without generating a document.
    db().execute(
        "INSERT INTO report_generations (server_id, job_id, module_type, generated_at, file_path, "
        "file_bytes_size, survey_type) VALUES (?, ?, 'hold_condition', 'c', 'f.docx', 1, 'on_hire')",
        {UuidGenerator::generate(), j.id});
    writePhoto(ReportGenerationsRepository::jobReportsFolder(j.id) + "/f.docx");
  }

  awaitTask(jobs.deleteJob(job.id));
  for (const char* table : {"hc_areas", "hc_recommendations", "job_photos", "vessel_details", "report_generations"}) {
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE job_id = ?").arg(QLatin1String(table)), {job.id}), 0)
        << table;
    // Only asks for more than zero, because the number of rows differs between the tables.
    EXPECT_GT(
        count(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE job_id = ?").arg(QLatin1String(table)), {other.id}), 0)
        << table;
  }
  // Findings and their photos belong to an area or a finding rather than directly to a job, so
  // they are counted over the whole table: the one left is the other job's.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_findings"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_finding_photos"), 1);
  EXPECT_EQ(jobs.jobById(job.id), std::nullopt);
  EXPECT_FALSE(exists(hc::jobPhotoFolder(job.id)));
  EXPECT_FALSE(exists(ReportGenerationsRepository::jobReportsFolder(job.id)));
  EXPECT_TRUE(exists(hc::jobPhotoFolder(other.id)));
  EXPECT_TRUE(exists(ReportGenerationsRepository::jobReportsFolder(other.id)));
  EXPECT_EQ(syncRows(), 0);
  awaitTask(jobs.deleteJob(job.id));  // gone already: nothing fails
}

// The database decides whether a job is gone. Leftover files must not turn a completed delete into
// an error for the caller.
TEST_F(HcJobRepositoryTest, APhotoFolderThatCannotBeRemovedDoesNotFailTheDeleteOfTheJob) {
  const HcJob job = jobs.createJob(values(1), particulars());
  const QString photo = writePhoto(hc::jobPhotoFolder(job.id) + "/stuck.jpg");
  writePhoto(ReportGenerationsRepository::jobReportsFolder(job.id) + "/f.docx");
  // Its lifetime covers the delete and all checks. The mark is cleared at the end of the test
  // body, before the fixture is torn down.
  ImmutableFile stuck(env.path(photo));
  // Without the mark the photo could simply be deleted and the check that it is still there would
  // fail, so the test is skipped.
  if (!stuck.held()) GTEST_SKIP() << "this file system or user cannot mark a file immutable";

  EXPECT_NO_THROW(awaitTask(jobs.deleteJob(job.id)));
  EXPECT_EQ(jobs.jobById(job.id), std::nullopt);
  EXPECT_TRUE(exists(photo)) << "the photo is still there: its removal did fail";
  EXPECT_FALSE(exists(ReportGenerationsRepository::jobReportsFolder(job.id))) << "the reports go all the same";
}

}  // namespace
