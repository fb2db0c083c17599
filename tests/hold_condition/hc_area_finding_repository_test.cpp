// Areas, findings and finding photos through their repositories on a real
// database file with the photo files on disk: orders, stored forms, one-stamp
// photo batches, counts, and deletes that take rows first and files after.

#include "core/database/row_reader.h"
#include "core/photos/job_photos_repository.h"
#include "hc_test_support.h"
#include "log_capture.h"
#include "modules/hold_condition/constants/hc_constants.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::awaitTask;
using tw::test::HoldConditionTest;

namespace {

// Shared base for the repository tests. Data goes in through the inherited areas and findings
// repositories and is checked twice: as the objects they return and as the raw table row. A value
// that merely reads back well is thus told apart from one that is stored in the right form. The
// inherited clock supplies the stamps and is moved by hand, so expected times can be written out
// in full.
class HcRepositoryTest : public HoldConditionTest {
 protected:
  // Reduces a list to its display labels in list order, so one comparison covers both which areas
  // came back and how they were sorted.
  QStringList labels(const std::vector<HcArea>& list) {
    QStringList out;
    for (const HcArea& a : list) out << a.displayLabel();
    return out;
  }
  // Reads the stored row past the repositories. The table name is put into the SQL text because a
  // placeholder can stand only for a value; the id is bound. The row must exist, as the result is
  // dereferenced without a check.
  DbRow rowOf(const char* table, long long id) {
    return *db().queryFirst(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
  }
};

// The areas are created as deck, hold 2, hold 1, bulwarks, so neither creation order nor id order
// gives the expected list. Holds move to the front by number, and the two areas without a number
// keep their creation order behind them.
TEST_F(HcRepositoryTest, AreasListHoldsFirstThenByNumberCreationAndId) {
  const long long job = addJob();
  areas.createArea(job, HcAreaType::mainDeck, std::nullopt);
  // Each step of a millisecond gives the next area a later creation stamp. Ids rise in the same
  // order here, so it takes the hand-written stamps further down to tell the two sort keys apart.
  clock->advance(std::chrono::milliseconds(1));
  areas.createArea(job, HcAreaType::hold, 2);
  clock->advance(std::chrono::milliseconds(1));
  areas.createArea(job, HcAreaType::hold, 1);
  clock->advance(std::chrono::milliseconds(1));
  areas.createArea(job, HcAreaType::bulwarks, std::nullopt);
  areas.createArea(addJob(), HcAreaType::hold, 1);  // another job's
  EXPECT_EQ(labels(areas.listAreasForJob(job)), QStringList({"Hold 1", "Hold 2", "Main Deck", "Bulwarks"}));

  // Stamps sort by their instants, not their texts ("05Z" is before
  // "05.001Z" though it sorts after it as text); equal instants by id.
  const long long second = addJob();
  // Rows are inserted directly because createArea takes its stamp from the clock, while this case
  // needs stamp texts with and without milliseconds. The number is NULL in each row, which leaves
  // only the stamp and the id to sort by.
  const QString insert = QStringLiteral(
      "INSERT INTO hc_areas (server_id, job_id, area_type, area_number, created_at, updated_at) "
      "VALUES ('u', ?, ?, NULL, ?, ?)");
  // Ids rise in the order written here. By instant, bridge and boat deck tie at 05.000 and the
  // lower id puts bridge first, although boat comes first by name; then follow poop deck at 05.001
  // and funnel at 05.124.
  for (const auto& [type, stamp] : std::vector<std::pair<QString, QString>>{
           {"funnel", "2025-03-14T08:30:05.124Z"},
           {"poop_deck", "2025-03-14T08:30:05.001Z"},
           {"bridge_deck", "2025-03-14T08:30:05Z"},
           {"boat_deck", "2025-03-14T08:30:05Z"},
       }) {
    db().execute(insert, {second, type, stamp, stamp});
  }
  EXPECT_EQ(labels(areas.listAreasForJob(second)), QStringList({"Bridge Deck", "Boat Deck", "Poop Deck", "Funnel"}));
}

// All three calls pass the number 4. It is dropped for the main deck and kept for both holds, so
// two holds of one job may share a number and are told apart by id.
TEST_F(HcRepositoryTest, CreateAreaKeepsNumbersForHoldsOnly) {
  const long long job = addJob();
  const HcArea deck = areas.createArea(job, HcAreaType::mainDeck, 4);
  const HcArea hold = areas.createArea(job, HcAreaType::hold, 4);
  const HcArea twin = areas.createArea(job, HcAreaType::hold, 4);
  EXPECT_EQ(deck.areaNumber, std::nullopt);
  // The column itself is checked too, since an empty number in the returned object would not show
  // whether the 4 had been written to the table.
  EXPECT_TRUE(isNull(rowOf("hc_areas", deck.id).value("area_number")));
  EXPECT_EQ(hold.areaNumber, 4);
  EXPECT_NE(twin.id, hold.id);
  EXPECT_EQ(hold.jobId, job);
  EXPECT_EQ(hold.overallGrade, std::nullopt);
  EXPECT_EQ(hold.notes, std::nullopt);

  // The clock has not moved, so both stamps hold its start time, written with three decimals even
  // when the milliseconds are zero. The twin matches this hold in job, type and number, yet must
  // have a server_id of its own.
  const DbRow row = rowOf("hc_areas", hold.id);
  EXPECT_EQ(row.asText("created_at"), QStringLiteral("2024-05-01T16:05:00.000Z"));
  EXPECT_EQ(row.asText("updated_at"), row.asText("created_at"));
  EXPECT_EQ(row.asText("server_id")->size(), 36);
  EXPECT_NE(row.asText("server_id"), rowOf("hc_areas", twin.id).asText("server_id"));
  EXPECT_EQ(areas.areaById(hold.id)->areaNumber, 4);
  // An id without a row gives an empty result and no exception, so a caller can tell an absent
  // area from a failed read.
  EXPECT_EQ(areas.areaById(9999), std::nullopt);
}

TEST_F(HcRepositoryTest, GradeAndNotesAreStoredTrimmedOrNull) {
  const long long job = addJob();
  const HcArea area = areas.createArea(job, HcAreaType::hold, 1);
  // Moving the clock separates the update stamp from the creation stamp: 16:05:00 plus five
  // seconds must be stored as 16:05:05.000Z.
  clock->advance(std::chrono::seconds(5));
  areas.updateGradeAndNotes(area.id, HcOverallGrade::fair, "  rust on tank top \n");
  HcArea read = *areas.areaById(area.id);
  EXPECT_EQ(read.overallGrade, HcOverallGrade::fair);
  EXPECT_EQ(read.notes, "rust on tank top");
  EXPECT_EQ(rowOf("hc_areas", area.id).asText("updated_at"), QStringLiteral("2024-05-01T16:05:05.000Z"));

  // An empty grade means "clear it", not "leave it as it is": the fair grade stored above has to
  // become NULL. Notes made only of blanks trim down to nothing and are stored as NULL, not as an
  // empty text.
  areas.updateGradeAndNotes(area.id, std::nullopt, "   ");
  const DbRow row = rowOf("hc_areas", area.id);
  EXPECT_TRUE(isNull(row.value("overall_grade")));
  EXPECT_TRUE(isNull(row.value("notes")));
}

TEST_F(HcRepositoryTest, FindingsAreStoredAsRecordedAndListedInCreationOrder) {
  const long long job = addJob();
  const HcArea area = areas.createArea(job, HcAreaType::hold, 2);
  HcFindingValues v;
  v.position = HcPosition::port;
  v.subComponent = HcSubComponent::shellPlating;
  v.frameFrom = 12;
  v.frameTo = 15;
  // The repository stores the type id without looking it up in the damage catalog, so an id
  // unknown there goes in and comes back unchanged.
  v.damageTypeId = "not_checked_here";
  v.severity = HcSeverity::critical;
  v.extent = HcExtent::extensive;
  v.actionRequired = HcActionRequired::repairNextPort;
  v.notes = "  dent \t";
  // The first finding is stamped one millisecond after the clock's start. That odd millisecond
  // turns up again in the update stamp expected below.
  clock->advance(std::chrono::milliseconds(1));
  const HcFinding first = findings.createFinding(area.id, v);
  EXPECT_EQ(first.locationLabel(), "Port - Shell Plating - Fr 12-15");
  EXPECT_EQ(first.damageTypeId, "not_checked_here");
  EXPECT_EQ(first.severity, HcSeverity::critical);
  EXPECT_EQ(first.extent, HcExtent::extensive);
  EXPECT_EQ(first.actionRequired, HcActionRequired::repairNextPort);
  EXPECT_EQ(first.notes, "dent");
  // The enum values are stored as text codes, so repairNextPort becomes repair_next_port. These
  // codes are the stored format, and changing one would leave existing rows with a code that no
  // longer matches.
  const DbRow row = rowOf("hc_findings", first.id);
  EXPECT_EQ(row.asText("position"), QStringLiteral("port"));
  EXPECT_EQ(row.asText("action_required"), QStringLiteral("repair_next_port"));
  EXPECT_EQ(row.asInt("area_id"), area.id);

  // The helper leaves position, notes and frames unset. They must be stored as NULL, not as an
  // empty text or frame 0, which would read as real values.
  const HcFinding second = addFinding(area.id);
  EXPECT_TRUE(isNull(rowOf("hc_findings", second.id).value("position")));
  EXPECT_TRUE(isNull(rowOf("hc_findings", second.id).value("notes")));
  EXPECT_TRUE(isNull(rowOf("hc_findings", second.id).value("frame_from")));

  // An update rewrites every value and the update stamp only.
  clock->advance(std::chrono::seconds(1));
  // This starts from fresh values, not from the stored finding. Whatever is left unset here
  // replaces what was recorded: severity goes from critical back to minor and the port position
  // disappears, so a caller changing one field must pass all the others along.
  HcFindingValues changed;
  changed.frameTo = 30;
  changed.subComponent = HcSubComponent::webFrame;
  changed.damageTypeId = "deform_web_frame";
  changed.notes = " ";
  findings.updateFinding(first.id, changed);
  const std::vector<HcFinding> list = findings.listFindingsForArea(area.id);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, first.id);
  // With no position the label starts at the sub-component, and with just one of the two frames
  // set it shows "Fr 30" instead of a range such as "Fr 12-15".
  EXPECT_EQ(list[0].locationLabel(), "Web Frame - Fr 30");
  EXPECT_EQ(list[0].notes, std::nullopt);
  EXPECT_EQ(list[0].severity, HcSeverity::minor);
  const DbRow updated = rowOf("hc_findings", first.id);
  EXPECT_EQ(updated.asText("created_at"), row.asText("created_at"));
  // One millisecond before the create plus one second before the update gives 01.001 past 16:05,
  // while created_at still equals the value read before the update.
  EXPECT_EQ(updated.asText("updated_at"), QStringLiteral("2024-05-01T16:05:01.001Z"));
  EXPECT_EQ(list[1].id, second.id);

  // Stored codes outside the tables read as the defaults.
  db().execute(
      "UPDATE hc_findings SET severity = 'severe', position = 'port_side', extent = 'x', "
      "action_required = 'y', sub_component = 'z' WHERE id = ?",
      {second.id});
  // Unknown codes are tolerated, unlike values of a wrong type, which make the list throw. There
  // is no near match: "port_side" reads as no position, not as port. The other four fall back to
  // minor, local, monitor and shell plating.
  const HcFinding odd = findings.listFindingsForArea(area.id)[1];
  EXPECT_EQ(odd.severity, HcSeverity::minor);
  EXPECT_EQ(odd.position, std::nullopt);
  EXPECT_EQ(odd.extent, HcExtent::local);
  EXPECT_EQ(odd.actionRequired, HcActionRequired::monitor);
  EXPECT_EQ(odd.subComponent, HcSubComponent::shellPlating);
}

// Each of the three lists holds one good row beside the broken one. The throw shows that the good
// row is not returned alone, which would pass a shortened list off as a complete one.
TEST_F(HcRepositoryTest, OneUnreadableRowFailsTheWholeList) {
  const long long job = addJob();
  const HcArea area = areas.createArea(job, HcAreaType::hold, 1);
  const HcFinding finding = addFinding(area.id);
  addFinding(area.id);
  findings.insertPhotos(finding.id, {"a.jpg", "b.jpg"});
  areas.createArea(job, HcAreaType::hold, 2);

  // "soon" has the right type, text, but cannot be read as a time, hence the format error. The
  // X'00' literals below are blobs in text columns, so they fail earlier, on their type.
  db().execute("UPDATE hc_areas SET created_at = 'soon' WHERE area_number = 2");
  EXPECT_THROW(areas.listAreasForJob(job), RowFormatError);
  db().execute("UPDATE hc_findings SET damage_type_id = X'00' WHERE id = ?", {finding.id});
  EXPECT_THROW(findings.listFindingsForArea(area.id), RowTypeError);
  db().execute("UPDATE hc_finding_photos SET caption = X'00' WHERE filepath = 'b.jpg'");
  EXPECT_THROW(findings.listPhotosForFinding(finding.id), RowTypeError);
}

TEST_F(HcRepositoryTest, PhotosOfOneBatchShareOneStampAndCountsCoverTheAskedFindings) {
  const long long job = addJob();
  const HcArea area = areas.createArea(job, HcAreaType::hold, 1);
  const HcFinding a = addFinding(area.id);
  const HcFinding b = addFinding(area.id);
  const HcFinding none = addFinding(area.id);

  // The paths are given as p3, p1, p2, so a list sorted by name would fail. The photos must come
  // back in the order they were handed over, with rising ids.
  findings.insertPhotos(a.id, {"photos/1/hcf_1/p3.jpg", "photos/1/hcf_1/p1.jpg", "photos/1/hcf_1/p2.jpg"});
  const std::vector<HcFindingPhoto> photos = findings.listPhotosForFinding(a.id);
  ASSERT_EQ(photos.size(), 3u);
  EXPECT_EQ(photos[0].filepath, "photos/1/hcf_1/p3.jpg");
  EXPECT_EQ(photos[2].filepath, "photos/1/hcf_1/p2.jpg");
  EXPECT_LT(photos[0].id, photos[1].id);
  EXPECT_LT(photos[1].id, photos[2].id);
  // Three rows with one stamp mean that creation time cannot order the photos within a batch; that
  // is left to the id. The server ids, by contrast, must differ for each row.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) AS n FROM hc_finding_photos"), 1);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT server_id) AS n FROM hc_finding_photos"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_finding_photos WHERE caption IS NULL"), 3);

  clock->advance(std::chrono::milliseconds(1));
  findings.insertPhotos(b.id, {"q.jpg"});
  // Findings without photos, and ids without a finding such as 999, are left out of the map and
  // not listed with 0. Callers therefore have to read a missing key as no photos.
  EXPECT_EQ(findings.photoCountsForFindings({a.id, b.id, none.id, 999}), (QMap<long long, int>{{a.id, 3}, {b.id, 1}}));
  EXPECT_EQ(findings.photoCountsForFindings({b.id}), (QMap<long long, int>{{b.id, 1}}));

  // All or nothing: a failing row leaves none of its batch.
  db().execute(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON hc_finding_photos WHEN NEW.filepath = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The refused path sits in the middle of the batch. If the batch were kept in part, ok1.jpg
  // before it or ok2.jpg after it would show up in the list.
  EXPECT_THROW(findings.insertPhotos(none.id, {"ok1.jpg", "bad", "ok2.jpg"}), DatabaseError);
  EXPECT_TRUE(findings.listPhotosForFinding(none.id).empty());
}

TEST_F(HcRepositoryTest, EmptyInputsTouchNoDatabaseButOthersNeedItOpen) {
  // The database object is built but initialize() is not called, so whatever reaches for the
  // connection has to fail. The two calls with empty input must return before that point.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  HcFindingRepository closedFindings(closed, storage);
  HcAreaRepository closedAreas(closed, storage);
  EXPECT_TRUE(closedFindings.photoCountsForFindings({}).isEmpty());
  EXPECT_NO_THROW(closedFindings.insertPhotos(1, {}));

  // Runs one call and requires the state error with its exact text. A call that returns normally
  // is reported as a failure, and an exception of another type is not caught here, so it fails the
  // test as well.
  auto expectStateError = [](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  };
  expectStateError([&] { closedFindings.photoCountsForFindings({1}); });
  expectStateError([&] { closedFindings.insertPhotos(1, {"a.jpg"}); });
  expectStateError([&] { closedAreas.listAreasForJob(1); });
  expectStateError([&] { closedAreas.createArea(1, HcAreaType::hold, 1); });
  // Deletes return a task, so their error may surface only while the task is awaited. The wait
  // therefore belongs inside the watched call.
  expectStateError([&] { awaitTask(closedAreas.deleteArea(1, 1)); });
  expectStateError([&] { awaitTask(closedFindings.deletePhoto({1, "p.jpg"})); });
}

// The state after deleting an area: its rows, its findings' folders and its
// bucket are gone; a sibling area keeps everything.
class HcAreaDeleteTest : public HcRepositoryTest {
 protected:
  // Builds two holds in one job. The first has two findings with a photo each, the sibling has
  // one, and both have a photo in their own bucket. The base setup must run first, as it provides
  // the database, storage and clock used here.
  void SetUp() override {
    HcRepositoryTest::SetUp();
    job = addJob();
    area = areas.createArea(job, HcAreaType::hold, 1);
    sibling = areas.createArea(job, HcAreaType::hold, 2);
    for (int i = 0; i < 2; ++i) {
      const HcFinding f = addFinding(area.id, HcSeverity::critical);
      areaFindings.push_back(f.id);
      // The file is written into the finding's own folder and its path is what the row stores. Row
      // and file can then be checked separately after a delete, or after one that failed.
      findings.insertPhotos(f.id, {writePhoto(hc::findingPhotoFolder(job, f.id) + "/p.jpg")});
    }
    siblingFinding = addFinding(sibling.id).id;
    findings.insertPhotos(siblingFinding, {writePhoto(hc::findingPhotoFolder(job, siblingFinding) + "/p.jpg")});
    JobPhotosRepository jobPhotos(database, storage);
    // A bucket photo is tied to its area just by the category text built from the area's id.
    // Deleting the area therefore has to clear the matching job_photos rows as a step of its own.
    for (long long a : {area.id, sibling.id}) {
      const QString category = hc::areaPhotoCategory(a);
      jobPhotos.insertPhoto(job, category, writePhoto(JobPhotoCategory::folderFor(job, category) + "/b.jpg"));
    }
    // One recommendation belongs to the first finding and must go with it; the other has no
    // finding and must outlive it. The stamps are plain filler, as the tests only count these
    // rows.
    db().execute(
        "INSERT INTO hc_recommendations (server_id, job_id, finding_id, text, priority, created_at, "
        "updated_at) VALUES ('s', ?, ?, 'generated', 'urgent', 'c', 'c'), "
        "('s', ?, NULL, 'manual', 'low', 'c', 'c')",
        {job, areaFindings[0], job});
  }

  // Checks that a failed delete changed nothing: rows, bucket, recommendations and the files on
  // disk. Files are included because removing them before the rows are gone would leave rows that
  // point at nothing.
  void expectAreaIntact() {
    EXPECT_TRUE(areas.areaById(area.id).has_value());
    EXPECT_EQ(findings.listFindingsForArea(area.id).size(), 2u);
    // The size of the map counts findings that still have photos, not photos, so 2 means that
    // neither finding lost its picture.
    EXPECT_EQ(findings.photoCountsForFindings(areaFindings).size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM job_photos WHERE category = ?", {hc::areaPhotoCategory(area.id)}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations"), 2);
    for (long long f : areaFindings) EXPECT_TRUE(exists(hc::findingPhotoFolder(job, f) + "/p.jpg"));
    EXPECT_TRUE(exists(JobPhotoCategory::folderFor(job, hc::areaPhotoCategory(area.id)) + "/b.jpg"));
  }

  // The sibling shares the job with the deleted area, so a delete that selects by job instead of
  // by area shows up here, in its rows or in its folders.
  void expectSiblingIntact() {
    EXPECT_EQ(findings.listFindingsForArea(sibling.id).size(), 1u);
    EXPECT_TRUE(exists(hc::findingPhotoFolder(job, siblingFinding) + "/p.jpg"));
    EXPECT_TRUE(exists(JobPhotoCategory::folderFor(job, hc::areaPhotoCategory(sibling.id)) + "/b.jpg"));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM job_photos WHERE category = ?", {hc::areaPhotoCategory(sibling.id)}), 1);
  }

  long long job = 0;
  HcArea area;
  HcArea sibling;
  // Filled in creation order. The first entry is the finding that the generated recommendation
  // hangs on, so tests about recommendations use index 0.
  std::vector<long long> areaFindings;
  long long siblingFinding = 0;
};

TEST_F(HcAreaDeleteTest, DeletingAnAreaLeavesNoRowAndNoFolderOfIt) {
  // The capture has to exist before the delete runs, or the bucket's log line checked below would
  // be missed.
  tw::test::LogCapture log;
  awaitTask(areas.deleteArea(area.id, job));
  EXPECT_FALSE(areas.areaById(area.id).has_value());
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_findings WHERE area_id = ?", {area.id}), 0);
  // The finding ids were kept by the setup. With the finding rows gone, a query through the area
  // could no longer reach photo rows left behind.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_finding_photos WHERE finding_id IN (?, ?)",
                  {areaFindings[0], areaFindings[1]}),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM job_photos WHERE category = ?", {hc::areaPhotoCategory(area.id)}), 0);
  // The folder itself must be gone, not just the p.jpg inside it, so no empty directories pile up
  // on disk.
  for (long long f : areaFindings) EXPECT_FALSE(exists(hc::findingPhotoFolder(job, f)));
  EXPECT_FALSE(exists(JobPhotoCategory::folderFor(job, hc::areaPhotoCategory(area.id))));
  // The generated recommendation went with its finding; the manual one stays.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE text = 'manual'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations"), 1);
  expectSiblingIntact();
  // The area's bucket is emptied through the job photo repository, which logs what it removed. The
  // one row is b.jpg; finding photos live in another table and are not counted.
  EXPECT_TRUE(log.lines().contains(
      QStringLiteral("[JobPhotosRepository] deleteBucket job=%1 category=hc_area_%2 rows=1").arg(job).arg(area.id)));

  // A new area never takes over the deleted one's id, and so its folders.
  EXPECT_GT(areas.createArea(job, HcAreaType::hold, 1).id, sibling.id);
}

TEST_F(HcAreaDeleteTest, AFailingDatabaseStepLeavesRowsAndPhotos) {
  // Each round lets a different table refuse its delete. Whichever step fails, the steps before it
  // must be undone as well. Since a failed round leaves everything in place, the next can reuse
  // the same data.
  for (const char* table : {"hc_areas", "job_photos", "hc_finding_photos"}) {
    SCOPED_TRACE(table);
    failDeletesFrom(table);
    EXPECT_THROW(awaitTask(areas.deleteArea(area.id, job)), DatabaseError);
    // The trigger is dropped before the next round, so that just one table refuses at a time and
    // the failure belongs to the table named in the trace.
    db().execute(QStringLiteral("DROP TRIGGER fail_delete_%1").arg(QLatin1String(table)));
    expectAreaIntact();
    expectSiblingIntact();
  }
}

TEST_F(HcAreaDeleteTest, DeletingAFindingOrAPhotoTakesTheRowThenTheFiles) {
  const long long finding = areaFindings[0];
  // The refused delete comes first and must leave the finding whole, so the same finding can then
  // be deleted for real.
  failDeletesFrom("hc_findings");
  EXPECT_THROW(awaitTask(findings.deleteFinding(finding, job)), DatabaseError);
  db().execute("DROP TRIGGER fail_delete_hc_findings");
  expectAreaIntact();

  awaitTask(findings.deleteFinding(finding, job));
  EXPECT_EQ(findings.listFindingsForArea(area.id).size(), 1u);
  EXPECT_TRUE(findings.listPhotosForFinding(finding).empty());
  EXPECT_FALSE(exists(hc::findingPhotoFolder(job, finding)));
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE finding_id = ?", {finding}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE text = 'manual'"), 1);
  awaitTask(findings.deleteFinding(finding, job));  // gone already: nothing fails

  // The photo is copied out before its row goes. Its path is still needed afterwards to look for
  // the file, and the copy serves for the repeated delete as well.
  const HcFindingPhoto photo = findings.listPhotosForFinding(areaFindings[1]).front();
  failDeletesFrom("hc_finding_photos");
  EXPECT_THROW(awaitTask(findings.deletePhoto(photo)), DatabaseError);
  // The row could not be deleted, so its file has to stay. The other order would leave a stored
  // photo without a picture.
  EXPECT_TRUE(exists(photo.filepath));
  db().execute("DROP TRIGGER fail_delete_hc_finding_photos");
  awaitTask(findings.deletePhoto(photo));
  EXPECT_FALSE(exists(photo.filepath));
  EXPECT_TRUE(findings.listPhotosForFinding(areaFindings[1]).empty());
  awaitTask(findings.deletePhoto(photo));  // row and file gone: nothing fails
  expectSiblingIntact();
}

}  // namespace
