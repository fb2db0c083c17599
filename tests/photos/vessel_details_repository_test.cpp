// The vessel particulars record and its repository over a real database file.

#include "core/vessel_particulars/vessel_details_repository.h"
#include "core/database/app_database.h"
#include "core/vessel_particulars/vessel_details.h"
#include "program_database.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace std::chrono_literals;

namespace {

// Each test gets its own database file with jobs 7 and 8 and no particulars row, plus a clock that
// moves only when told to. Tests write through repo and check twice over: storedRow reads the raw
// columns, so stamps and server ids show, while forJob reads the same row back as a record.
class VesselDetailsTest : public test::TidewickTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<test::FakeClock>();  // 2024-05-01T16:05:00.000Z
    // Installed before the database is opened and before any repository call, because the tests
    // compare stamps as exact texts.
    Clock::setCurrent(clock);
    // The program's database with every module's triggers: job 7 is a draft
    // survey job, whose particulars writes also mark it for cloud sync.
    app = test::openProgramDatabase(env.scratchDir() + QStringLiteral("/vessel.db"));
    // The ids are set by hand so that the tests can write 7 and 8 literally. Job 8 has another
    // cargo type and serves as the neighbour whose row must not change.
    for (const auto& [id, cargo] : {std::pair{7LL, "draft_survey"}, std::pair{8LL, "coil"}}) {
      db().execute(QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at, "
                                  "job_uuid) VALUES (?, 'j', '2024-05-01', ?, 'n/a', 't', 't', ?)"),
                   {id, QLatin1String(cargo), QStringLiteral("uuid-%1").arg(id)});
    }
    repo = std::make_unique<VesselDetailsRepository>(*app);
  }

  SqliteDatabase& db() { return app->database(); }
  // Throws when the job has no row, so a test that expects one stops there and does not go on with
  // empty values.
  DbRow storedRow(long long jobId) {
    return db().queryFirst(QStringLiteral("SELECT * FROM vessel_details WHERE job_id = ?"), {jobId}).value();
  }
  // A COUNT query yields one row even for an empty table, so there is a first row to read. The
  // leading star applies to the result of asInt, not to the row.
  int rowCount() {
    return static_cast<int>(
        *db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM vessel_details"))->asInt(QStringLiteral("c")));
  }

  std::shared_ptr<test::FakeClock> clock;
  std::unique_ptr<AppDatabase> app;
  // Built on *app and so declared after it: members are destroyed in reverse order, which lets the
  // repository go before its database.
  std::unique_ptr<VesselDetailsRepository> repo;
};

TEST_F(VesselDetailsTest, UpsertKeepsServerIdAndCreationAndMovesOnlyUpdatedAt) {
  // The record says job 0, yet the row is found under 7 below: the job id passed to upsert
  // decides, not the one in the record.
  const VesselDetails first(0, {.imoNumber = QStringLiteral("9876543"), .loa = 200.0}, QStringLiteral("record-id"));
  repo->upsert(7, first);
  const DbRow created = storedRow(7);
  const QString serverId = *created.asText(QStringLiteral("server_id"));
  EXPECT_NE(serverId, QStringLiteral("record-id")) << "a new row takes a fresh id, never the record's";
  EXPECT_TRUE(looksLikeUuid(serverId.toStdString()));
  EXPECT_EQ(created.asText(QStringLiteral("created_at")), QStringLiteral("2024-05-01T16:05:00.000Z"));
  EXPECT_EQ(created.asText(QStringLiteral("updated_at")), QStringLiteral("2024-05-01T16:05:00.000Z"));

  // 16:05:00.000 plus 90 s and 123456 us is 16:06:30.123456. The stamp text shows six decimals
  // here, where a time in whole milliseconds shows three.
  clock->advance(90s + 123456us);
  repo->upsert(7, VesselDetails(7, {.flag = QStringLiteral("Panama"), .dwt = 580}, QStringLiteral("other-id")));
  const DbRow updated = storedRow(7);
  EXPECT_EQ(updated.asText(QStringLiteral("server_id")), serverId);
  EXPECT_EQ(updated.asText(QStringLiteral("created_at")), QStringLiteral("2024-05-01T16:05:00.000Z"));
  EXPECT_EQ(updated.asText(QStringLiteral("updated_at")), QStringLiteral("2024-05-01T16:06:30.123456Z"));
  // The row holds the new particulars only: the IMO number and LOA are gone.
  const VesselDetails read = repo->forJob(7).value();
  // Comparing the whole struct makes a leftover IMO number or LOA fail the test, since members not
  // named here are empty.
  EXPECT_EQ(read.particulars(), (VesselParticulars{.flag = QStringLiteral("Panama"), .dwt = 580.0}));
  EXPECT_EQ(read.jobId(), 7);
  EXPECT_EQ(read.serverId(), serverId);
  // The second upsert changed the existing row and added none.
  EXPECT_EQ(rowCount(), 1);
}

TEST_F(VesselDetailsTest, UpsertKeepsTheVesselTypeABundleBroughtIn) {
  db().execute(
      QStringLiteral("INSERT INTO vessel_details (job_id, server_id, vessel_type, imo_number, created_at, "
                     "updated_at) VALUES (7, 'bundle-id', 'Bulk Carrier', '1234567', 'c', 'u')"));
  // The record passed in has no vessel type, and the update must leave that column as it is rather
  // than blank it. The created_at text 'c' is no date at all, so its survival shows that the old
  // text is kept without being parsed.
  repo->upsert(7, VesselDetails(7, {.imoNumber = QStringLiteral("7654321")}));
  const DbRow row = storedRow(7);
  EXPECT_EQ(row.asText(QStringLiteral("vessel_type")), QStringLiteral("Bulk Carrier"));
  EXPECT_EQ(row.asText(QStringLiteral("imo_number")), QStringLiteral("7654321"));
  EXPECT_EQ(row.asText(QStringLiteral("server_id")), QStringLiteral("bundle-id"));
  EXPECT_EQ(row.asText(QStringLiteral("created_at")), QStringLiteral("c"));
}

TEST_F(VesselDetailsTest, EmptyRecordDeletesTheRowButBlankTextsDoNot) {
  repo->upsert(7, VesselDetails(7));  // no row: nothing happens
  EXPECT_EQ(rowCount(), 0);

  repo->upsert(7, VesselDetails(7, {.owner = QStringLiteral("Owner Ltd")}));
  repo->upsert(8, VesselDetails(8, {.owner = QStringLiteral("Other")}));
  // A record without particulars is how a caller asks for the row to be deleted; the same call
  // without a row was a no-op above.
  repo->upsert(7, VesselDetails(7));
  EXPECT_FALSE(repo->forJob(7).has_value());
  EXPECT_TRUE(repo->forJob(8).has_value()) << "only the job's own row goes";

  // Blank texts are particulars that are present, so the row is written, with
  // every particular NULL.
  repo->upsert(7, VesselDetails(7, {.imoNumber = QStringLiteral("   "), .flag = QString()}));
  const VesselDetails blank = repo->forJob(7).value();
  // The row exists, since forJob found one, yet the record read from it is empty. Presence is
  // judged before trimming on the way in, and a NULL column counts as absent on the way out.
  EXPECT_TRUE(blank.isEmpty());
}

TEST_F(VesselDetailsTest, TextsAreTrimmedAndNumbersStoredAsGiven) {
  const VesselParticulars given{.imoNumber = QStringLiteral("  9876543 "),
                                .callSign = QStringLiteral("\tV7AB2"),
                                .flag = QStringLiteral("Marshall Islands  "),
                                .classification = QStringLiteral(" DNV "),
                                .owner = QStringLiteral(" A & B Shipping "),
                                .yearBuilt = 2009,
                                .deliveryDate = QStringLiteral(" 12 March 2009 "),
                                .loa = 199.9,
                                .lbp = 190.0,
                                .beam = 32.26,
                                .depthMoulded = 18.5,
                                .grossTonnage = 250.0,
                                .netTonnage = 140.5,
                                .dwt = 580.0,
                                .summerDraft = 12.1,
                                .lightship = 5e-7};
  repo->upsert(7, VesselDetails(7, given));
  const VesselParticulars read = repo->forJob(7)->particulars();
  // Starts from a copy and replaces just the six texts, so each number must come back exactly
  // equal, down to 5e-7. Trimming takes tabs as well as blanks, but only at the ends: "A & B
  // Shipping" keeps its inner blanks. The delivery date stays free text.
  VesselParticulars expected = given;
  expected.imoNumber = QStringLiteral("9876543");
  expected.callSign = QStringLiteral("V7AB2");
  expected.flag = QStringLiteral("Marshall Islands");
  expected.classification = QStringLiteral("DNV");
  expected.owner = QStringLiteral("A & B Shipping");
  expected.deliveryDate = QStringLiteral("12 March 2009");
  EXPECT_EQ(read, expected);
}

TEST_F(VesselDetailsTest, RowsFromBundlesReadWholeNumbersAsReals) {
  db().execute(
      QStringLiteral("INSERT INTO vessel_details (job_id, server_id, gross_tonnage, dwt, year_built, "
                     "created_at, updated_at) VALUES (7, 's', 100, 45000, 2001, 'c', 'u')"));
  const VesselDetails read = repo->forJob(7).value();
  // A whole number in a measurement column is accepted and read as a double, 45000 as 45000.0,
  // whereas the year stays an integer.
  EXPECT_EQ(read.grossTonnage(), 100.0);
  EXPECT_EQ(read.dwt(), 45000.0);
  EXPECT_EQ(read.yearBuilt(), 2001);
}

TEST_F(VesselDetailsTest, RowsOfTheWrongKindFailToRead) {
  // The smallest row that can be read: job_id and server_id alone, with missing particulars
  // columns taken as absent. The bad rows below differ from it in one column each.
  const auto base = [] {
    return DbRow({{QStringLiteral("job_id"), 7LL}, {QStringLiteral("server_id"), QStringLiteral("s")}});
  };
  // Must pass first, or the throws below would prove nothing about the altered column.
  EXPECT_NO_THROW(VesselDetails::fromRow(base()));

  struct Case {
    const char* what;
    DbRow row;
  };
  std::vector<Case> cases;
  cases.push_back({"no job_id", DbRow({{QStringLiteral("server_id"), QStringLiteral("s")}})});
  cases.push_back({"no server_id", DbRow({{QStringLiteral("job_id"), 7LL}})});
  cases.push_back({"text job_id", DbRow({{QStringLiteral("job_id"), QStringLiteral("7")},
                                         {QStringLiteral("server_id"), QStringLiteral("s")}})});
  DbRow numberText = base();
  // A text is refused even when it spells a number; nothing is converted.
  numberText.append(QStringLiteral("loa"), QStringLiteral("200"));
  cases.push_back({"text loa", numberText});
  DbRow realYear = base();
  // A fractional year is refused rather than cut to 2009.
  realYear.append(QStringLiteral("year_built"), 2009.5);
  cases.push_back({"real year_built", realYear});
  DbRow numberImo = base();
  numberImo.append(QStringLiteral("imo_number"), 9876543LL);
  cases.push_back({"integer imo_number", numberImo});
  for (const Case& c : cases) {
    EXPECT_THROW(VesselDetails::fromRow(c.row), std::invalid_argument) << c.what;
  }
}

TEST_F(VesselDetailsTest, InsertWithinWritesInsideTheCallersTransaction) {
  // Lies in another year than the fake clock, so a stamp taken from the clock instead of from the
  // caller would show.
  const QString stamp = QStringLiteral("2025-03-04T09:15:02.123Z");
  const VesselDetails record(0, {.callSign = QStringLiteral(" ABCD ")}, QStringLiteral("form-server-id"));
  db().transaction([&](SqliteDatabase& tx) { VesselDetailsRepository::insertWithin(tx, 7, record, stamp); });
  const DbRow row = storedRow(7);
  // Unlike upsert, which gives a new row a fresh id, insertWithin keeps the server id that the
  // record carries.
  EXPECT_EQ(row.asText(QStringLiteral("server_id")), QStringLiteral("form-server-id"));
  EXPECT_EQ(row.asText(QStringLiteral("call_sign")), QStringLiteral("ABCD"));
  EXPECT_EQ(row.asText(QStringLiteral("created_at")), stamp);
  EXPECT_EQ(row.asText(QStringLiteral("updated_at")), stamp);

  // An empty record writes nothing; a failing transaction takes the row back.
  db().transaction([&](SqliteDatabase& tx) { VesselDetailsRepository::insertWithin(tx, 8, VesselDetails(0), stamp); });
  EXPECT_FALSE(repo->forJob(8).has_value());
  // The insert has already run when the exception is thrown. The transaction must undo it and
  // still pass the exception on to the caller.
  EXPECT_THROW(db().transaction([&](SqliteDatabase& tx) {
    VesselDetailsRepository::insertWithin(tx, 8, VesselDetails(0, {.flag = QStringLiteral("Malta")}), stamp);
    throw std::runtime_error("job insert failed");
  }),
               std::runtime_error);
  EXPECT_FALSE(repo->forJob(8).has_value());
}

TEST_F(VesselDetailsTest, ClosedDatabaseRaisesTheStateError) {
  // Never initialized. Constructing a repository on it is allowed; the error comes with the first
  // call that needs the database.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  VesselDetailsRepository repository(closed);
  // Covers the three paths: read, write and delete. The last call passes an empty record, which
  // must raise the same error and not pass as a deletion with nothing to do.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { repository.forJob(7); },
           [&] { repository.upsert(7, VesselDetails(7, {.flag = QStringLiteral("Malta")})); },
           [&] { repository.upsert(7, VesselDetails(7)); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      // EXPECT_STREQ compares the characters; comparing the two pointers would not. An exception
      // of another type is not caught here and fails the test.
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  }
}

}  // namespace
