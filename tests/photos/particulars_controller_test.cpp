// The particulars screen's behaviour on a real database file, real photo
// files and the extraction server double: refused arguments, edits written
// at once by each row's rule, the photo replacement, and every outcome of an
// extraction.

#include "core/widgets/particulars_controller.h"
#include "core/database/app_database.h"
#include "core/jobs/job_vessel_repository.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "extraction/extraction_test_support.h"
#include "log_capture.h"
#include "photo_test_support.h"
#include "program_database.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUuid>

using namespace tw;
using tw::test::awaitTask;
using tw::test::HttpResponseScript;

namespace {

using Request = ParticularsController::ConfirmRequest;

// The confirm sheet saved as it opened.
QCoro::Task<std::optional<ParticularsConfirmResult>> saveUnchanged(Request request) {
  // Builds the result from the sheet's initial texts, which equals pressing Save without typing.
  // The request is taken by value because a coroutine keeps its parameters in its own frame, while
  // a reference could outlive its target.
  co_return particularsConfirmResultFrom(request.jobId, request.current, request.extraction,
                                         particularsConfirmInitialTexts(request.current, request.extraction),
                                         particularsOffersVesselName(request.vesselName));
}

// An empty optional is the answer for a sheet closed without saving.
QCoro::Task<std::optional<ParticularsConfirmResult>> dismiss(Request) { co_return std::nullopt; }

// Runs the controller against a database file, stored photos and the extraction server double.
// Most tests open a controller, act through it, and then check the result by reading the database
// again, so a change held only in the controller would not pass.
class ParticularsControllerTest : public tw::test::ExtractionTest {
 protected:
  void SetUp() override {
    database.initialize();
    job = addJob(std::nullopt);
  }

  // Without a vessel the column is stored as NULL. Such a job counts as blank, and a name read
  // from a document may fill it.
  long long addJob(const std::optional<QString>& vessel) {
    database.database().execute(QStringLiteral("INSERT INTO jobs (name, date, mode, vessel, created_at, updated_at) "
                                               "VALUES ('j', '2024-05-01', 'n/a', ?, 'c', 'c')"),
                                {vessel ? DbValue(*vessel) : DbValue(DbNull{})});
    return database.database().lastInsertRowId();
  }

  // An empty fixedToken has a meaning of its own, signed out, so the separate flag is needed to
  // tell it from the default. The other providers are lambdas that ask the fixture when called, so
  // they return the address and token of that moment.
  ParticularsCloudClient client(std::optional<QString> fixedToken = std::nullopt, bool useFixed = false) {
    ParticularsCloudClient::Options options;
    options.baseUrl = [this]() { return extraction.baseUrl(); };
    if (useFixed) {
      options.tokenProvider = [fixedToken]() { return fixedToken; };
    } else {
      options.tokenProvider = [this]() { return auth->token(); };
    }
    options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
    return ParticularsCloudClient(std::move(options));
  }

  // Waits for load to finish before handing the controller over, so tests start from settled rows
  // and a settled photo.
  std::unique_ptr<ParticularsController> open(const QVariant& arguments, ParticularsCloudClient c) {
    auto controller = std::make_unique<ParticularsController>(arguments, database, storage, std::move(c));
    awaitTask(controller->load());
    return controller;
  }
  // Zero selects the fixture's own job; SQLite's automatically assigned row ids start at 1, so it
  // can't hide a job added here.
  std::unique_ptr<ParticularsController> open(long long jobId = 0) {
    return open(QVariantMap{{"jobId", jobId ? jobId : job}, {"category", "ds_particulars"}}, client());
  }

  // Stores and records a photo without going through the controller. A controller that is already
  // open doesn't learn of it until it loads again, and some tests depend on that.
  JobPhoto addStored(const QString& name, QColor color = QColor(40, 120, 200)) {
    const QString source = tw::test::writeJpeg(env.scratchDir() + "/" + name, QSize(64, 48), color);
    const QString stored = *awaitTask(storage.copyFile(source, folder()));
    return photos.insertPhoto(job, "ds_particulars", stored);
  }
  QString folder() const { return JobPhotoCategory::folderFor(job, "ds_particulars"); }
  QStringList folderFiles() const { return QDir(env.path(folder())).entryList(QDir::Files, QDir::Name); }

  // saveField takes a position while the tests name rows by key, so the key is looked up in the
  // current rows. An unknown key records a test failure and returns -1.
  static int rowIndex(const ParticularsController& c, const QString& key) {
    const QList<ParticularsController::Row> rows = c.rows();
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].key == key) return i;
    }
    ADD_FAILURE() << "no row " << key.toStdString();
    return -1;
  }
  static QString shown(const ParticularsController& c, const QString& key) {
    return c.rows()[rowIndex(c, key)].valueText;
  }
  // An empty optional clears the field, and the call returns after the write has finished.
  void save(ParticularsController& c, const QString& key, std::optional<QString> text) {
    awaitTask(c.saveField(rowIndex(c, key), std::move(text)));
  }

  // Reads the record afresh from the database; empty means the job has no vessel_details row.
  std::optional<VesselDetails> stored() { return details.forJob(job); }
  std::optional<QString> vesselOf(long long id) { return JobVesselRepository(database).vesselNameFor(id); }

  // An asker that records each request and answers with answer.
  ParticularsController::ConfirmAsker asker(
      std::shared_ptr<std::vector<Request>> asked,
      QCoro::Task<std::optional<ParticularsConfirmResult>> (*answer)(Request) = &saveUnchanged) {
    // The list is held by a shared pointer because the asker is handed to a coroutine and called
    // later, from a copy of this lambda. The request is recorded first, since the next line moves
    // it away.
    return [asked, answer](Request request) {
      asked->push_back(request);
      return answer(std::move(request));
    };
  }

  // Picks are queued in nextOpenFile and used up one by one. An empty queue acts as a cancelled
  // dialog.
  tw::test::FakeFileDialogs& dialogs() { return *env.platform().fileDialogs; }

  AppDatabase database{env.scratchDir() + QStringLiteral("/particulars.db")};
  PhotoStorageService storage;
  JobPhotosRepository photos{database, storage};
  VesselDetailsRepository details{database};
  long long job = 0;
  QObject screen;
};

TEST_F(ParticularsControllerTest, RefusedArgumentsShowNotFoundAndReadNothing) {
  VesselParticulars p;
  p.flag = QStringLiteral("Malta");
  // Gives the job a flag, so a refused controller that read the record would have something to
  // show.
  details.upsert(job, VesselDetails(job, p));
  const QVariant cases[] = {
      QVariantMap{{"jobId", QString::number(job)}, {"category", "ds_particulars"}},
      QVariantMap{{"jobId", job}},
      QVariantMap{{"jobId", 1.5}, {"category", "ds_particulars"}},
      QVariantMap{{"jobId", job}, {"category", 4}},
      QVariant(),
      QVariant(QStringLiteral("ds_particulars")),
  };
  // The arguments fail in different ways: a job id as text, a missing category, a fractional id, a
  // category that isn't text, no value, and a plain string in place of the map. None may be
  // converted into something usable, even where the id inside belongs to a real job.
  for (const QVariant& arguments : cases) {
    SCOPED_TRACE(arguments.toString().toStdString());
    auto controller = open(arguments, client());
    EXPECT_FALSE(controller->isFound());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_FALSE(controller->particulars());
    // Row 0 is the IMO number. If a refused controller still wrote, the number would show up in
    // the record checked after the loop.
    awaitTask(controller->saveField(0, QStringLiteral("9074729")));
  }
  EXPECT_EQ(stored()->flag(), QStringLiteral("Malta"));
  EXPECT_FALSE(stored()->imoNumber());

  // The same job opens with well-formed arguments, which shows that the refusals above came from
  // the arguments and not from the data.
  auto accepted = open();
  EXPECT_TRUE(accepted->isFound());
  EXPECT_FALSE(accepted->isLoading());
  EXPECT_EQ(shown(*accepted, "flag"), "Malta");
}

TEST_F(ParticularsControllerTest, RowsInOrderEmptyUntilAFirstEditCreatesTheRecord) {
  auto controller = open();
  QStringList labels;
  for (const auto& row : controller->rows()) {
    labels << row.label;
    // The dash is display text only. editText stays empty, so an editor would not open with a dash
    // to be saved by accident.
    EXPECT_EQ(row.valueText, "—");
    EXPECT_FALSE(row.editText);
  }
  EXPECT_EQ(labels, QStringList({"IMO Number", "Call Sign", "Flag", "Classification", "Owner", "Year Built",
                                 "Delivery Date", "LOA", "LBP", "Beam", "Depth Moulded", "Gross Tonnage", "Net Tonnage",
                                 "Deadweight", "Lightship", "Summer Draft"}));
  // Opening and loading alone must not create a record.
  EXPECT_FALSE(stored());

  // A decimal comma is accepted: "32,5" is stored as 32.5 and shown with a point.
  save(*controller, "grossTonnage", QStringLiteral("32,5"));
  const std::optional<VesselDetails> created = stored();
  ASSERT_TRUE(created);
  VesselParticulars only;
  only.grossTonnage = 32.5;
  // Comparing the whole set of particulars proves that the first edit filled no other field.
  EXPECT_EQ(created->particulars(), only);
  // The new record gets a random (version 4) UUID as its server id.
  EXPECT_EQ(QUuid(created->serverId()).version(), QUuid::Random);
  EXPECT_EQ(shown(*controller, "grossTonnage"), "32.5");

  // A second edit keeps the record's server id and the other field.
  save(*controller, "flag", QStringLiteral("Panama"));
  EXPECT_EQ(stored()->serverId(), created->serverId());
  EXPECT_EQ(stored()->grossTonnage(), 32.5);
  EXPECT_EQ(shown(*controller, "flag"), "Panama");

  // Clearing every particular removes the row.
  save(*controller, "flag", std::nullopt);
  save(*controller, "grossTonnage", std::nullopt);
  EXPECT_FALSE(stored());
  EXPECT_EQ(database.database().queryFirst(QStringLiteral("SELECT COUNT(*) AS n FROM vessel_details"))->asInt("n"), 0);
  for (const auto& row : controller->rows()) EXPECT_EQ(row.valueText, "—") << row.key.toStdString();
}

TEST_F(ParticularsControllerTest, EachRowWritesItsTextByItsRule) {
  struct Case {
    const char* key;
    const char* typed;
    const char* shownText;
  };
  // The cases run in order on one job, so the second loa case overwrites the first and the record
  // ends with 12.0. The year is a number and loses its zeros, 0042 becoming 42, while the IMO
  // number is text and keeps its leading zero.
  const Case cases[] = {
      {"loa", "12,5", "12.5"},
      {"loa", "12.0", "12"},
      {"dwt", "58000.25", "58000.25"},
      {"yearBuilt", "0042", "42"},
      {"imoNumber", "0123456", "0123456"},
      {"deliveryDate", "16-Sep-2021", "16-Sep-2021"},
      {"summerDraft", ".5", "0.5"},
      {"lightship", "9800", "9800"},
  };
  auto controller = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    save(*controller, c.key, QString::fromUtf8(c.typed));
    EXPECT_EQ(shown(*controller, c.key), QString::fromUtf8(c.shownText));
    // The editor gets the normalised value and not what was typed, so reopening a row after "12,5"
    // offers "12.5".
    EXPECT_EQ(controller->rows()[rowIndex(*controller, c.key)].editText, QString::fromUtf8(c.shownText));
  }
  const VesselDetails record = *stored();
  EXPECT_EQ(record.loa(), 12.0);
  EXPECT_EQ(record.dwt(), 58000.25);
  EXPECT_EQ(record.yearBuilt(), 42);
  EXPECT_EQ(record.imoNumber(), QStringLiteral("0123456"));
  EXPECT_EQ(record.summerDraft(), 0.5);
  EXPECT_EQ(record.lightship(), 9800.0);
}

TEST_F(ParticularsControllerTest, AddingThenReplacingThePhotoKeepsTheBucketsOtherPhotos) {
  auto controller = open();
  EXPECT_FALSE(controller->photo());
  EXPECT_FALSE(controller->canExtract());

  const QString first = tw::test::writeJpeg(env.scratchDir() + "/first.jpg", QSize(40, 30), Qt::red);
  // Queues the answer before the dialog is asked for, because acquirePhoto takes its pick from
  // this queue.
  dialogs().nextOpenFile.push_back(first);
  awaitTask(controller->acquirePhoto(&screen));
  ASSERT_TRUE(controller->photo());
  EXPECT_EQ(controller->photoPath(), storage.absolutePath(controller->photo()->filepath));
  // The bytes are compared, so a picked picture that was re-encoded on its way into storage would
  // fail here.
  EXPECT_EQ(tw::test::readFile(*controller->photoPath()), tw::test::readFile(first));
  EXPECT_TRUE(controller->canExtract());

  const JobPhoto oldest = *controller->photo();
  // Added behind the controller's back: it still shows the oldest photo, and that is the one the
  // next pick replaces.
  const JobPhoto second = addStored("second.jpg");  // a later photo of the same bucket
  const QString replacement = tw::test::writeJpeg(env.scratchDir() + "/new.jpg", QSize(40, 30), Qt::green);
  dialogs().nextOpenFile.push_back(replacement);
  awaitTask(controller->acquirePhoto(&screen));
  const QList<JobPhoto> now = photos.photosForBucket(job, "ds_particulars");
  ASSERT_EQ(now.size(), 2);
  EXPECT_EQ(now[0], second) << "the shown photo goes, the other stays";
  // The replacement is a new row with a later stamp, so it stands last in the bucket instead of
  // taking the old photo's place.
  EXPECT_EQ(tw::test::readFile(env.path(now[1].filepath)), tw::test::readFile(replacement));
  EXPECT_FALSE(QFileInfo::exists(env.path(oldest.filepath)));
  // The controller shows the first photo of the bucket. With the oldest gone that is the second
  // picture, not the one just picked.
  EXPECT_EQ(controller->photo(), second);

  // A cancelled pick changes nothing.
  awaitTask(controller->acquirePhoto(&screen));
  // The single queued file was used by the previous pick, so this last call met a cancelled
  // dialog.
  EXPECT_EQ(photos.photosForBucket(job, "ds_particulars"), now);
}

TEST_F(ParticularsControllerTest, AReplacementWhoseInsertFailsKeepsTheOldPhoto) {
  const JobPhoto old = addStored("old.jpg");
  auto controller = open();
  // The trigger makes inserts into job_photos fail, so it has to be created after the old photo
  // was stored.
  database.database().execute(
      QStringLiteral("CREATE TRIGGER no_photo_inserts BEFORE INSERT ON job_photos "
                     "BEGIN SELECT RAISE(ABORT, 'photo inserts are blocked'); END"));
  dialogs().nextOpenFile.push_back(tw::test::writeJpeg(env.scratchDir() + "/new.jpg", QSize(40, 30)));
  // Must come before the failing call, since the failure is deliberately reported as an uncaught
  // error.
  env.expectUncaughtErrors();  // the crash log records the failure
  QSignalSpy notices(controller.get(), &ParticularsController::notice);
  awaitTask(controller->acquirePhoto(&screen));
  ASSERT_EQ(notices.size(), 1);
  // The user gets general wording, while the database's own text goes to the crash log, checked
  // next.
  EXPECT_EQ(notices[0][0].toString(), "Couldn't save — the change could not be stored.");
  ASSERT_EQ(env.uncaughtErrors().size(), 1);
  EXPECT_TRUE(env.uncaughtErrors()[0].contains("photo inserts are blocked"));
  // The old photo survives because it is not removed until the new row exists. Deleting first
  // would leave the job without a photo when the insert fails.
  EXPECT_EQ(photos.photosForBucket(job, "ds_particulars"), QList<JobPhoto>({old}));
  EXPECT_EQ(controller->photo(), old);
  EXPECT_TRUE(QFileInfo::exists(env.path(old.filepath)));
  // The picture is copied to disk before its row is inserted, so a failed insert has to take the
  // copy away again or a file without a row would remain.
  EXPECT_EQ(folderFiles(), QStringList({QFileInfo(old.filepath).fileName()})) << "the new file is removed";
}

TEST_F(ParticularsControllerTest, ExtractButtonWaitsForAPhotoAndForTheRunningRequest) {
  auto controller = open();
  auto asked = std::make_shared<std::vector<Request>>();
  awaitTask(controller->extract(asker(asked)));
  EXPECT_EQ(extraction.count(tw::test::ExtractionServerDouble::kParticularsPath), 0u) << "no photo, no request";

  addStored("certificate.jpg");
  // The photo was stored without the controller's knowledge, so it must load again before
  // extraction becomes possible.
  awaitTask(controller->load());
  EXPECT_TRUE(controller->canExtract());
  extraction.setExtracted(tw::test::ExtractionServerDouble::kParticularsPath, R"({"flag":"Liberia"})");
  HttpResponseScript slow = HttpResponseScript::json(200, R"({"success":true,"extracted":{"flag":"Liberia"}})");
  // The delay keeps the first request open long enough for the checks and the second start below
  // to meet it still running.
  slow.delayBeforeHeadersMs = 300;
  extraction.script(tw::test::ExtractionServerDouble::kParticularsPath, slow);
  // The task is kept instead of awaited. A QCoro task runs up to its first suspension as soon as
  // it is called, so the controller already counts as extracting on the next line.
  QCoro::Task<> running = controller->extract(asker(asked));
  EXPECT_TRUE(controller->isExtracting());
  EXPECT_FALSE(controller->canExtract());
  awaitTask(controller->extract(asker(asked)));  // a second start while one runs does nothing
  awaitTask(std::move(running));
  EXPECT_FALSE(controller->isExtracting());
  EXPECT_TRUE(controller->canExtract());
  // One request and one sheet for two starts: the second was dropped, not queued until the first
  // had finished.
  EXPECT_EQ(extraction.count(tw::test::ExtractionServerDouble::kParticularsPath), 1u);
  ASSERT_EQ(asked->size(), 1u);
  EXPECT_EQ(stored()->flag(), QStringLiteral("Liberia"));
}

TEST_F(ParticularsControllerTest, FailedOrEmptyExtractionsShowTheirNoticeAndWriteNothing) {
  addStored("certificate.jpg");
  VesselParticulars p;
  p.owner = QStringLiteral("Nordic Bulk");
  details.upsert(job, VesselDetails(job, p));
  // The snapshot is taken from an existing record, so the comparison in the loop would also catch
  // a value being overwritten or cleared.
  const VesselDetails before = *stored();
  const auto path = tw::test::ExtractionServerDouble::kParticularsPath;

  // arrange prepares the server or the accounts right before the controller opens; signedOut
  // selects a client whose token provider returns nothing.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool signedOut;
    QString notice;
  };
  // In the first case the server answers with success, yet a blank string, null and "n/a" for a
  // number all count as unread, which leaves nothing to confirm. The signed-out case needs no
  // prepared reply.
  const Case cases[] = {
      {"all values empty",
       [&] { extraction.scriptExtracted(path, R"({"vessel_name":"  ","imo_number":null,"loa":"n/a"})"); }, false,
       QStringLiteral("Couldn't read any fields — try a clearer photo.")},
      {"signed out", [] {}, true, QStringLiteral("Sign in to use cloud OCR.")},
      {"server failure", [&] { extraction.script(path, HttpResponseScript::json(500, R"({"error":"boom"})")); }, false,
       QStringLiteral("Extraction needs a connection — fields can be entered manually.")},
      {"expired",
       [&] {
         // Both calls are needed. With only the access token expired, the client's refresher could
         // obtain a new one and the extraction would go on. The case stands last because it leaves
         // the fixture's accounts expired.
         accounts.expireAccessTokens();
         accounts.revokeRefreshTokens();
       },
       false, QStringLiteral("Session expired. Sign in again to use cloud OCR.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto controller = open(QVariantMap{{"jobId", job}, {"category", "ds_particulars"}},
                           c.signedOut ? client(std::nullopt, true) : client());
    QSignalSpy notices(controller.get(), &ParticularsController::notice);
    auto asked = std::make_shared<std::vector<Request>>();
    awaitTask(controller->extract(asker(asked)));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), c.notice);
    // In none of these cases is the confirm sheet opened, so there is no way for a value to be
    // saved.
    EXPECT_TRUE(asked->empty());
    EXPECT_FALSE(controller->isExtracting());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(photos.photosForBucket(job, "ds_particulars").size(), 1);
  }
}

TEST_F(ParticularsControllerTest, ReadValuesGoThroughTheSheetAndTheNameOnlyIntoABlankJob) {
  const auto path = tw::test::ExtractionServerDouble::kParticularsPath;
  const long long named = addJob(QStringLiteral("MV Old Name"));
  // The same reply is used for both jobs, so the only difference in outcome is whether the job
  // already had a vessel name.
  for (const long long id : {job, named}) {
    SCOPED_TRACE(id == job ? "blank job" : "named job");
    const QString source = tw::test::writeJpeg(env.scratchDir() + "/doc.jpg", QSize(64, 48));
    const QString file = *awaitTask(storage.copyFile(source, JobPhotoCategory::folderFor(id, "ds_particulars")));
    photos.insertPhoto(id, "ds_particulars", file);
    // The existing record has one field that the reply also carries, loa, and one that it doesn't,
    // deliveryDate, to show replacing and keeping side by side.
    VesselParticulars p;
    p.loa = 190;
    p.deliveryDate = QStringLiteral("2011");
    details.upsert(id, VesselDetails(id, p));

    // Only doubtful values were read: the sheet still opens.
    extraction.scriptExtracted(path, R"({"vessel_name":"Ocean Star","loa":180,"lbp":185.0})");
    auto controller = open(id);
    // Taken before the extraction, because the sheet must be given the values as they stood before
    // anything was saved.
    const std::optional<VesselDetails> before = details.forJob(id);
    auto asked = std::make_shared<std::vector<Request>>();
    awaitTask(controller->extract(asker(asked)));
    ASSERT_EQ(asked->size(), 1u);
    const Request& request = asked->front();
    EXPECT_EQ(request.jobId, id);
    // A length between perpendiculars of 185 can't exceed a length overall of 180, and both fields
    // come back flagged rather than one of them being chosen as wrong.
    EXPECT_EQ(request.extraction.flaggedFields, QSet<QString>({"loa", "lbp"}));
    EXPECT_EQ(request.current, before);
    // The request carries the job's present name, from which saveUnchanged works out whether a
    // read name is offered at all.
    EXPECT_EQ(request.vesselName, id == job ? std::nullopt : std::optional<QString>("MV Old Name"));

    const VesselDetails after = *details.forJob(id);
    // A flag warns but doesn't block: saved as it opened, the sheet stores 180 over the earlier
    // 190.
    EXPECT_EQ(after.loa(), 180.0);
    EXPECT_EQ(after.lbp(), 185.0);
    // A field the reply doesn't mention keeps its stored value instead of being cleared.
    EXPECT_EQ(after.deliveryDate(), QStringLiteral("2011"));
    EXPECT_EQ(vesselOf(id), id == job ? QStringLiteral("Ocean Star") : QStringLiteral("MV Old Name"));
    // The controller has picked up the new name and values itself, without another load by the
    // test.
    EXPECT_EQ(controller->vesselName(), vesselOf(id));
    EXPECT_EQ(shown(*controller, "loa"), "180");
  }

  // A dismissed sheet writes nothing.
  extraction.scriptExtracted(path, R"({"flag":"Bahamas"})");
  auto controller = open();
  // The loop already gave this job a record, so the comparison covers existing values and not just
  // an absent row.
  const std::optional<VesselDetails> before = stored();
  auto asked = std::make_shared<std::vector<Request>>();
  awaitTask(controller->extract(asker(asked, &dismiss)));
  // The sheet did open, so the unchanged record below is due to the dismissal and not to a failed
  // read.
  EXPECT_EQ(asked->size(), 1u);
  EXPECT_EQ(stored(), before);
}

TEST_F(ParticularsControllerTest, AHostileReplyIsCleanedAndItsImpossibleNumbersFlagged) {
  // Control characters, a right-to-left override that would show the name
  // reversed, a 20,000-character owner and numbers no ship has, as the
  // extraction server sent them over HTTP.
  const std::string owner(20000, 'O');
  // The escapes stand inside raw strings, so they travel as JSON escapes and become control
  // characters when the reply is parsed. The long owner is spliced in between the two halves.
  extraction.scriptExtracted(tw::test::ExtractionServerDouble::kParticularsPath,
                             R"({"vessel_name":"\u202eRATS CIDRON\u202c\u0007","call_sign":"C\u0001Q7\tX",)"
                             R"("flag":"\u2066Liberia\u2069","owner":")" +
                                 owner + R"(","loa":1e308,"dwt":-5,"beam":32.2,"year_built":2004})");
  addStored("doc.jpg");
  auto controller = open();
  auto asked = std::make_shared<std::vector<Request>>();
  awaitTask(controller->extract(asker(asked)));
  ASSERT_EQ(asked->size(), 1u);
  // Refers into the recorded list, so it stays valid as long as no further request is added.
  const ParticularsExtraction& read = asked->front().extraction;
  EXPECT_EQ(read.vesselName, QStringLiteral("RATS CIDRON"));
  EXPECT_EQ(read.callSign, QStringLiteral("CQ7 X"));
  EXPECT_EQ(read.flag, QStringLiteral("Liberia"));
  // The 20,000 characters are cut to 200, and the owner is shortened rather than discarded.
  EXPECT_EQ(read.owner->size(), 200);
  // The impossible numbers carry "Check this value" on the sheet.
  EXPECT_EQ(read.flaggedFields, QSet<QString>({"loa", "dwt"}));

  // What the sheet's Save stores: the texts as cleaned, the job's vessel name
  // included; the surveyor saw the flags.
  const std::optional<DbRow> job =
      database.database().queryFirst(QStringLiteral("SELECT vessel FROM jobs WHERE id = ?"), {this->job});
  EXPECT_EQ(job->asText(QStringLiteral("vessel")), QStringLiteral("RATS CIDRON"));
  // this->job is the fixture's job id; the plain name job now means the row read just above. The
  // columns are queried directly to see the stored text itself.
  const std::optional<DbRow> row = database.database().queryFirst(
      QStringLiteral("SELECT call_sign, flag, owner FROM vessel_details WHERE job_id = ?"), {this->job});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asText(QStringLiteral("call_sign")), QStringLiteral("CQ7 X"));
  EXPECT_EQ(row->asText(QStringLiteral("flag")), QStringLiteral("Liberia"));
  EXPECT_EQ(row->asText(QStringLiteral("owner")), QString(200, QLatin1Char('O')));
}

TEST_F(ParticularsControllerTest, ClosingWhileARequestRunsShowsAndWritesNothing) {
  addStored("certificate.jpg");
  HttpResponseScript held = HttpResponseScript::json(200, R"({"success":true,"extracted":{"flag":"Malta"}})");
  // Holding back the headers gives the test time to destroy the controller while the reply is
  // still outstanding.
  held.delayBeforeHeadersMs = 300;
  extraction.script(tw::test::ExtractionServerDouble::kParticularsPath, held);
  auto controller = open();
  bool noticed = false;
  // The flag is declared after the controller but outlives it, because the controller is reset
  // explicitly before the test ends.
  QObject::connect(controller.get(), &ParticularsController::notice, [&noticed]() { noticed = true; });
  auto asked = std::make_shared<std::vector<Request>>();
  QCoro::Task<> running = controller->extract(asker(asked));
  // Waits until the server has received the request. Without this the controller could be gone
  // before anything was sent, and the late reply would not be tested.
  ASSERT_TRUE(tw::test::waitUntil(
      [&] { return extraction.http().count("POST", tw::test::ExtractionServerDouble::kParticularsPath) == 1; }));
  controller.reset();  // the screen closes
  // The task is awaited although its controller no longer exists: the coroutine must come to its
  // end by itself and leave the destroyed object alone.
  awaitTask(std::move(running));
  EXPECT_FALSE(noticed);
  EXPECT_TRUE(asked->empty());
  // The held reply carried a usable flag, so a coroutine that went on regardless would have opened
  // the sheet or created a record.
  EXPECT_FALSE(stored());
  EXPECT_EQ(vesselOf(job), std::nullopt);
}

// ------------------------------------------------------------ on the program's database

// A draft survey job on a database opened as the program opens it, so every
// save also meets the change triggers that mark the job for cloud sync.
class ParticularsSavedOnProgramDatabaseTest : public tw::test::ExtractionTest {
 protected:
  // The database comes ready opened from the helper, which is why it is held by a pointer and not
  // built as a member like in the fixture above.
  void SetUp() override { app = tw::test::openProgramDatabase(env.scratchDir() + QStringLiteral("/program.db")); }

  long long addDraftSurveyJob() {
    app->database().execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) VALUES "
                       "('Dawn', '2024-05-01', 'draft_survey', 'n/a', 't', 't')"));
    return app->database().lastInsertRowId();
  }
  // The cloud client is left at its defaults because these tests send no extraction; they hand
  // values straight to the store methods.
  std::unique_ptr<ParticularsController> openFor(long long jobId) {
    auto controller = std::make_unique<ParticularsController>(
        QVariantMap{{"jobId", jobId}, {"category", "ds_particulars"}}, *app, storage, ParticularsCloudClient());
    awaitTask(controller->load());
    return controller;
  }
  static int rowOf(const ParticularsController& c, const QString& key) {
    const QList<ParticularsController::Row> rows = c.rows();
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].key == key) return i;
    }
    return -1;
  }
  // Puts every sync mark back in time.
  void ageMark() {
    // With the marks set to the year 2000, a later save can be recognised by its newer stamp,
    // without waiting for the clock to move on.
    app->database().execute(QStringLiteral("UPDATE sync_dirty SET touched_at = '2000-01-01T00:00:00.000Z'"));
  }
  bool markedSinceAged(long long jobId) {
    const auto row =
        app->database().queryFirst(QStringLiteral("SELECT touched_at FROM sync_dirty WHERE job_id = ?"), {jobId});
    // The stamps are compared as text, which matches time order because the year comes first and
    // the layout is fixed. A job without a mark gives false.
    return row && *row->asText(QStringLiteral("touched_at")) > QStringLiteral("2000-01-01T00:00:00.000Z");
  }

  std::unique_ptr<AppDatabase> app;
  PhotoStorageService storage;
};

TEST_F(ParticularsSavedOnProgramDatabaseTest, TwoThreeAndTenSavesOfOneJobAreEachStored) {
  // Each save edits one row in turn, with a value no earlier save used; what
  // is stored must equal every save so far.
  const QStringList keys = {"loa", "flag", "yearBuilt", "dwt", "imoNumber"};
  // With five keys, two saves touch loa and flag, three add yearBuilt, and ten go round twice, so
  // the later ones overwrite fields that already hold a value.
  for (const int saves : {2, 3, 10}) {
    SCOPED_TRACE(saves);
    const long long jobId = addDraftSurveyJob();
    auto controller = openFor(jobId);
    VesselDetailsRepository repository(*app);
    VesselParticulars expected;
    std::optional<QString> serverId;
    for (int i = 0; i < saves; ++i) {
      SCOPED_TRACE(i + 1);
      const QString key = keys[i % keys.size()];
      // One number suits number and text fields alike. For i = 7 the key is keys[2], yearBuilt,
      // and 1997 is typed; in the second round loa changes from 1990 to 1995.
      const QString typed = key == "flag" ? QStringLiteral("Flag %1").arg(i) : QString::number(1990 + i);
      if (key == "loa") expected.loa = 1990.0 + i;
      if (key == "flag") expected.flag = typed;
      if (key == "yearBuilt") expected.yearBuilt = 1990 + i;
      if (key == "dwt") expected.dwt = 1990.0 + i;
      if (key == "imoNumber") expected.imoNumber = typed;
      // Aged again before each save, so the mark checked below must come from this save and not
      // from an earlier one.
      ageMark();

      // storeField answers at once, with an empty optional for success and the message for the
      // user otherwise. It is followed by a load so that the rows are checked as read back.
      ASSERT_EQ(controller->storeField(rowOf(*controller, key), typed), std::nullopt);
      awaitTask(controller->load());

      EXPECT_EQ(controller->rows()[rowOf(*controller, key)].valueText, typed);
      const std::optional<VesselDetails> stored = repository.forJob(jobId);
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->particulars(), expected);
      // The id from the first save is remembered, and later saves have to leave it as it was.
      if (!serverId) serverId = stored->serverId();
      EXPECT_EQ(stored->serverId(), *serverId) << "the row is written in place";
      EXPECT_TRUE(markedSinceAged(jobId)) << "the save marks the job for cloud sync";
    }
  }
}

TEST_F(ParticularsSavedOnProgramDatabaseTest, RepeatedConfirmedExtractionsAreEachStored) {
  const long long jobId = addDraftSurveyJob();
  auto controller = openFor(jobId);
  VesselDetailsRepository repository(*app);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    VesselParticulars p;
    p.grossTonnage = 30000.0 + i;
    p.owner = QStringLiteral("Owner %1").arg(i);
    // Passed to storeConfirmed as if the sheet had returned it, so neither a photo nor a server is
    // involved.
    ParticularsConfirmResult confirmed{VesselDetails(jobId, p), QStringLiteral("Ocean %1").arg(i)};
    ageMark();
    ASSERT_EQ(controller->storeConfirmed(confirmed), std::nullopt);
    awaitTask(controller->load());
    EXPECT_EQ(repository.forJob(jobId)->particulars(), p);
    // Round 0 finds no name and stores "Ocean 0"; rounds 1 and 2 bring other names, which are
    // ignored although their particulars are written.
    EXPECT_EQ(controller->vesselName(), QStringLiteral("Ocean 0")) << "the name fills a blank job only";
    EXPECT_TRUE(markedSinceAged(jobId));
  }
}

TEST_F(ParticularsSavedOnProgramDatabaseTest, AFailedSaveKeepsWhatWasStoredAndSaysWhy) {
  env.expectUncaughtErrors();  // every failure also reaches the crash log
  // arrange creates the condition that makes a save fail, and undo lifts it so the next case can
  // insert its own job.
  struct Case {
    const char* name;
    std::function<void(long long)> arrange;
    std::function<void(long long)> undo;
    const char* message;
  };
  const Case cases[] = {
      {"ReadOnly", [this](long long) { app->database().execute(QStringLiteral("PRAGMA query_only = ON")); },
       [this](long long) { app->database().execute(QStringLiteral("PRAGMA query_only = OFF")); },
       "Couldn't save — the database is read-only."},
      {"JobDeletedMeanwhile",
       [this](long long id) { app->database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {id}); },
       [](long long) {}, "Couldn't save — the job no longer exists."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long long jobId = addDraftSurveyJob();
    auto controller = openFor(jobId);
    tw::test::LogCapture log;
    // Comes after the job is added and the controller has loaded, since the read-only setting
    // would block the insert and a deleted job could not be opened normally.
    c.arrange(jobId);
    const int loa = rowOf(*controller, "loa");
    // The two ways of saving report differently: storeField returns the message, while
    // applyConfirmed below emits it as a notice. Both must use the same wording.
    EXPECT_EQ(controller->storeField(loa, QStringLiteral("190")), QString::fromUtf8(c.message));
    QSignalSpy notices(controller.get(), &ParticularsController::notice);
    VesselParticulars p;
    p.loa = 190;
    awaitTask(controller->applyConfirmed({VesselDetails(jobId, p), QStringLiteral("Ocean")}));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QString::fromUtf8(c.message));
    c.undo(jobId);

    EXPECT_FALSE(VesselDetailsRepository(*app).forJob(jobId));
    // The confirmed result also carried a name for a blank job, so this shows that the failed save
    // did not leave that half behind.
    EXPECT_EQ(JobVesselRepository(*app).vesselNameFor(jobId), std::nullopt);
    EXPECT_EQ(controller->rows()[loa].valueText, "—");
    // Two failed writes are expected per case, one from storeField and one from applyConfirmed.
    EXPECT_EQ(log.count(QStringLiteral("[Particulars] write failed: ")), 2) << log.all().toStdString();
    // The user's message must not contain the SQL statement that failed.
    EXPECT_FALSE(QString::fromUtf8(c.message).contains(QStringLiteral("INSERT")));
  }
  // Two cases with two failed writes each make four entries, so showing a notice doesn't replace
  // the crash log.
  EXPECT_EQ(env.uncaughtErrors().size(), 4);
}

}  // namespace
