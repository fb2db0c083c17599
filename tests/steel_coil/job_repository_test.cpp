// Steel coil jobs on a real database file: the stored codes, reading a jobs
// row, creating, editing, completing and listing jobs, the coil counts, and
// deleting a job with everything below it.

#include "coil_test_support.h"
#include "core/database/row_reader.h"
#include "core/utils/time_stamps.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using coil::Job;
using coil::JobFields;
using coil::JobMode;
using coil::JobStatus;
using coil::ProductType;

std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TimePoint at(const char* iso) { return *parseIsoTime(iso); }

TEST(CoilJobCodes, ProductTypesReadExactCodesOnlyAndModesAndStatusesRefuseUnknownOnes) {
  const std::pair<std::optional<QString>, std::optional<ProductType>> products[] = {
      {QStringLiteral("CR"), ProductType::cr},
      {QStringLiteral("HR"), ProductType::hr},
      {QStringLiteral("Other"), ProductType::other},
      {QStringLiteral("hr"), std::nullopt},
      {QStringLiteral("OTHER"), std::nullopt},
      {QStringLiteral(" HR"), std::nullopt},
      {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, expected] : products) {
    EXPECT_EQ(ProductType::fromDb(text), expected) << text.value_or(QStringLiteral("<none>")).toStdString();
  }
  for (ProductType type : ProductType::all()) EXPECT_EQ(ProductType::fromDb(type.codeText()), type);
  for (JobMode mode : JobMode::all()) EXPECT_EQ(JobMode::fromDb(mode.codeText()), mode);
  for (JobStatus status : JobStatus::all()) EXPECT_EQ(JobStatus::fromDb(status.codeText()), status);

  EXPECT_EQ(errorOf([] { JobMode::fromDb(QStringLiteral("Barcode")); }), "Unknown JobMode: Barcode");
  EXPECT_EQ(errorOf([] { JobStatus::fromDb(QStringLiteral("done")); }), "Unknown JobStatus: done");
  EXPECT_THROW(JobStatus::fromDb(QString()), std::invalid_argument);
}

// A full jobs row as another module or an older build may have left it.
DbRow jobRow() {
  return DbRow({{QStringLiteral("id"), 7LL},
                {QStringLiteral("name"), QStringLiteral("Coils 7")},
                {QStringLiteral("vessel"), QStringLiteral("MV Ore")},
                {QStringLiteral("port"), DbNull{}},
                {QStringLiteral("date"), QStringLiteral("2024-03-05")},
                {QStringLiteral("cargo_type"), QStringLiteral("coil")},
                {QStringLiteral("mode"), QStringLiteral("data")},
                {QStringLiteral("status"), QStringLiteral("completed")},
                {QStringLiteral("hold_count"), 4LL},
                {QStringLiteral("offline_mode"), 1LL},
                {QStringLiteral("survey_type"), QStringLiteral("pre_shipment")},
                {QStringLiteral("default_product_type"), QStringLiteral("Other")},
                {QStringLiteral("default_product_type_other"), QStringLiteral("Galvanised")},
                {QStringLiteral("created_at"), QStringLiteral("2024-03-05T08:00:00.000Z")},
                {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T09:00:00.123456Z")},
                {QStringLiteral("completed_at"), QStringLiteral("2024-03-05T09:00:00.000Z")}});
}

// A marker value for with(): the column is left out of the row.
const DbValue kDropped = QByteArray("drop");

// jobRow() with one column replaced (or left out, or added).
DbRow with(const QString& column, const DbValue& value, const DbRow& base = jobRow()) {
  DbRow out;
  bool replaced = false;
  for (const auto& [name, v] : base.columns()) {
    if (name != column) {
      out.append(name, v);
      continue;
    }
    replaced = true;
    if (value != kDropped) out.append(name, value);
  }
  if (!replaced && value != kDropped) out.append(column, value);
  return out;
}

TEST(CoilJobRow, ReadsEveryFieldByItsRule) {
  const Job job = Job::fromRow(jobRow());
  EXPECT_EQ(job.id, 7);
  EXPECT_EQ(job.name, QStringLiteral("Coils 7"));
  EXPECT_EQ(job.vessel, QStringLiteral("MV Ore"));
  EXPECT_EQ(job.port, std::nullopt);
  EXPECT_EQ(job.date, QDate(2024, 3, 5));
  EXPECT_EQ(job.mode, JobMode::data);
  EXPECT_EQ(job.status, JobStatus::completed);
  EXPECT_EQ(job.holdCount, 4);
  EXPECT_TRUE(job.offlineMode);
  EXPECT_EQ(job.surveyType, SurveyType::preShipment);
  EXPECT_EQ(job.defaultProductType, ProductType::other);
  EXPECT_EQ(job.defaultProductTypeOther, QStringLiteral("Galvanised"));
  EXPECT_EQ(job.createdAt, at("2024-03-05T08:00:00.000Z"));
  EXPECT_EQ(job.updatedAt, at("2024-03-05T09:00:00.123456Z"));
  EXPECT_EQ(job.completedAt, at("2024-03-05T09:00:00.000Z"));

  // Missing or NULL optional columns take their defaults.
  for (const DbValue& absent : {DbValue(DbNull{}), kDropped}) {
    DbRow row = jobRow();
    for (const char* column : {"hold_count", "offline_mode", "survey_type", "default_product_type", "completed_at"}) {
      row = with(QString::fromLatin1(column), absent, row);
    }
    const Job defaults = Job::fromRow(row);
    EXPECT_EQ(defaults.holdCount, 1);
    EXPECT_FALSE(defaults.offlineMode);
    EXPECT_EQ(defaults.surveyType, SurveyType::discharging);
    EXPECT_EQ(defaults.defaultProductType, std::nullopt);
    EXPECT_EQ(defaults.completedAt, std::nullopt);
  }

  // Lenient columns.
  EXPECT_FALSE(Job::fromRow(with(QStringLiteral("offline_mode"), 2LL)).offlineMode);
  EXPECT_FALSE(Job::fromRow(with(QStringLiteral("offline_mode"), QStringLiteral("1"))).offlineMode);
  EXPECT_EQ(Job::fromRow(with(QStringLiteral("survey_type"), QStringLiteral("Loading"))).surveyType,
            SurveyType::discharging);
  EXPECT_EQ(Job::fromRow(with(QStringLiteral("default_product_type"), QStringLiteral("hr"))).defaultProductType,
            std::nullopt);
  EXPECT_EQ(Job::fromRow(with(QStringLiteral("completed_at"), 1714579500LL)).completedAt, std::nullopt);
  EXPECT_EQ(Job::fromRow(with(QStringLiteral("date"), QStringLiteral("0900-01-01"))).date, QDate(900, 1, 1));
}

TEST(CoilJobRow, RefusesRowsItCannotRead) {
  struct Case {
    const char* column;
    DbValue value;
    std::string error;  // empty: only the kind is checked
  };
  const Case cases[] = {
      {"mode", QStringLiteral("scan"), "Unknown JobMode: scan"},
      {"status", QStringLiteral("Active"), "Unknown JobStatus: Active"},
      {"date", QStringLiteral("05/03/2024"), ""},
      {"date", QStringLiteral("2024-02-30"), ""},
      {"created_at", QStringLiteral("yesterday"), ""},
      {"completed_at", QStringLiteral("soon"), ""},
      {"hold_count", QStringLiteral("4"), ""},
      {"vessel", 12LL, ""},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Job::fromRow(with(QString::fromLatin1(c.column), c.value)), std::exception) << c.column;
    if (!c.error.empty()) {
      EXPECT_EQ(errorOf([&] { Job::fromRow(with(QString::fromLatin1(c.column), c.value)); }), c.error);
    }
  }
  for (const char* required : {"id", "name", "date", "cargo_type", "mode", "status", "created_at", "updated_at"}) {
    EXPECT_THROW(Job::fromRow(with(QString::fromLatin1(required), kDropped)), RowTypeError) << required;
    EXPECT_THROW(Job::fromRow(with(QString::fromLatin1(required), DbNull{})), RowTypeError) << required;
  }
}

class JobRepositoryTest : public CoilDatabaseTest {
 protected:
  JobFields fields(const QString& name = QStringLiteral("Coils")) {
    JobFields f;
    f.name = name;
    f.vessel = QStringLiteral("MV Ore");
    f.port = QStringLiteral("Antwerp");
    f.date = QDate(2024, 3, 5);
    f.holdCount = 3;
    f.surveyType = SurveyType::loading;
    return f;
  }
  VesselDetails noParticulars() { return VesselDetails(0); }

  DbRow stored(long long id) { return *db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}); }

  long long syncRows() {
    return count(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM sync_dirty) + (SELECT COUNT(*) FROM sync_pending_deletes) AS c"));
  }
};

TEST_F(JobRepositoryTest, CreateStoresNormalisedValuesAndReturnsWhatReadsBack) {
  clock->set(at("2024-03-05T10:11:12.345678Z"));
  JobFields f = fields(QStringLiteral("  Coils A  "));
  f.vessel = QStringLiteral("   ");
  f.port = QStringLiteral("  Antwerp ");
  f.defaultProductType = ProductType::hr;
  f.defaultProductTypeOther = QStringLiteral("ignored");
  const Job created = jobs.createJob(f, JobMode::data, noParticulars());

  EXPECT_EQ(jobs.getJobById(created.id), created);
  EXPECT_EQ(created.name, QStringLiteral("Coils A"));
  EXPECT_EQ(created.vessel, std::nullopt);
  EXPECT_EQ(created.port, QStringLiteral("Antwerp"));
  EXPECT_EQ(created.status, JobStatus::active);
  EXPECT_FALSE(created.offlineMode);
  EXPECT_EQ(created.createdAt, at("2024-03-05T10:11:12.345678Z"));
  EXPECT_EQ(created.updatedAt, created.createdAt);
  EXPECT_EQ(created.completedAt, std::nullopt);

  const DbRow row = stored(created.id);
  EXPECT_EQ(row.value("vessel"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("date"), DbValue(QStringLiteral("2024-03-05")));
  EXPECT_EQ(row.value("cargo_type"), DbValue(QStringLiteral("coil")));
  EXPECT_EQ(row.value("mode"), DbValue(QStringLiteral("data")));
  EXPECT_EQ(row.value("status"), DbValue(QStringLiteral("active")));
  EXPECT_EQ(row.value("hold_count"), DbValue(3LL));
  EXPECT_EQ(row.value("offline_mode"), DbValue(0LL));
  EXPECT_EQ(row.value("survey_type"), DbValue(QStringLiteral("loading")));
  EXPECT_EQ(row.value("default_product_type"), DbValue(QStringLiteral("HR")));
  EXPECT_EQ(row.value("default_product_type_other"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("created_at"), DbValue(QStringLiteral("2024-03-05T10:11:12.345678Z")));
  EXPECT_EQ(row.value("completed_at"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("job_uuid"), DbValue(QStringLiteral("uuid-1")));
  EXPECT_EQ(row.value("owner_user_id"), DbValue(42LL));
  EXPECT_EQ(row.value("cloud_version"), DbValue(0LL));
  EXPECT_EQ(row.value("cloud_synced_at"), DbValue(DbNull{}));
}

TEST_F(JobRepositoryTest, ProductTypeOtherTextAndDatesAreStoredByTheirRules) {
  struct Case {
    std::optional<ProductType> type;
    QString other;
    DbValue storedType;
    DbValue storedOther;
  };
  const Case cases[] = {
      {ProductType::hr, QStringLiteral("some text"), QStringLiteral("HR"), DbNull{}},
      {ProductType::cr, QStringLiteral("x"), QStringLiteral("CR"), DbNull{}},
      {ProductType::other, QStringLiteral("  Galvanised  "), QStringLiteral("Other"), QStringLiteral("Galvanised")},
      {ProductType::other, QStringLiteral("   "), QStringLiteral("Other"), DbNull{}},
      {std::nullopt, QStringLiteral("Galvanised"), DbNull{}, DbNull{}},
  };
  for (const Case& c : cases) {
    JobFields f = fields();
    f.defaultProductType = c.type;
    f.defaultProductTypeOther = c.other;
    const Job created = jobs.createJob(f, JobMode::barcode, noParticulars());
    EXPECT_EQ(stored(created.id).value("default_product_type"), c.storedType) << c.other.toStdString();
    EXPECT_EQ(stored(created.id).value("default_product_type_other"), c.storedOther) << c.other.toStdString();
    EXPECT_EQ(jobs.getJobById(created.id), created);

    // An edit applies the same rules to a job created without a product type.
    const Job plain = jobs.createJob(fields(), JobMode::barcode, noParticulars());
    jobs.updateJob(plain.id, f);
    EXPECT_EQ(stored(plain.id).value("default_product_type"), c.storedType);
    EXPECT_EQ(stored(plain.id).value("default_product_type_other"), c.storedOther);
  }

  const std::pair<QDate, const char*> dates[] = {
      {QDate(2024, 3, 5), "2024-03-05"}, {QDate(900, 1, 1), "0900-01-01"}, {QDate(2024, 12, 31), "2024-12-31"}};
  for (const auto& [date, text] : dates) {
    JobFields f = fields();
    f.date = date;
    const Job created = jobs.createJob(f, JobMode::barcode, noParticulars());
    EXPECT_EQ(stored(created.id).value("date"), DbValue(QString::fromLatin1(text)));
    EXPECT_EQ(created.date, date);
    EXPECT_EQ(jobs.getJobById(created.id)->date, date);
  }
}

TEST_F(JobRepositoryTest, ParticularsGoInTheSameTransaction) {
  auto particularsRows = [&] { return count(QStringLiteral("SELECT COUNT(*) AS c FROM vessel_details")); };
  auto jobRows = [&] { return count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")); };

  jobs.createJob(fields(), JobMode::barcode, noParticulars());
  EXPECT_EQ(particularsRows(), 0) << "all particulars empty: no row";

  VesselParticulars given;
  given.flag = QStringLiteral(" Malta ");
  given.dwt = 56000.5;
  const Job withParticulars =
      jobs.createJob(fields(), JobMode::barcode, VesselDetails(0, given, QStringLiteral("vd-1")));
  const std::optional<VesselDetails> read = particulars.forJob(withParticulars.id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->flag(), QStringLiteral("Malta"));
  EXPECT_EQ(read->dwt(), 56000.5);

  // A second record with the same server id fails its insert: the job goes too.
  const long long before = jobRows();
  EXPECT_THROW(
      jobs.createJob(fields(QStringLiteral("Lost")), JobMode::barcode, VesselDetails(0, given, QStringLiteral("vd-1"))),
      DatabaseError);
  EXPECT_EQ(jobRows(), before);
  EXPECT_EQ(particularsRows(), 1);
  EXPECT_FALSE(db().inTransaction());
}

TEST_F(JobRepositoryTest, EditsStatusAndOfflineSwitchWriteOnlyTheirColumns) {
  clock->set(at("2024-05-01T08:00:00.000Z"));
  const Job job = jobs.createJob(fields(), JobMode::data, noParticulars());

  clock->set(at("2024-05-02T08:00:00.000Z"));
  JobFields f = fields(QStringLiteral(" Renamed "));
  f.vessel = QStringLiteral(" MV Bulk ");
  f.port = QString();
  f.date = QDate(2024, 6, 1);
  f.holdCount = 7;
  f.surveyType = SurveyType::transit;
  jobs.setOfflineMode(job.id, true);
  jobs.updateJob(job.id, f);
  Job edited = *jobs.getJobById(job.id);
  EXPECT_EQ(edited.name, QStringLiteral("Renamed"));
  EXPECT_EQ(edited.vessel, QStringLiteral("MV Bulk"));
  EXPECT_EQ(edited.port, std::nullopt);
  EXPECT_EQ(edited.date, QDate(2024, 6, 1));
  EXPECT_EQ(edited.holdCount, 7);
  EXPECT_EQ(edited.surveyType, SurveyType::transit);
  EXPECT_EQ(edited.mode, JobMode::data);
  EXPECT_TRUE(edited.offlineMode) << "an edit keeps the offline switch";
  EXPECT_EQ(edited.createdAt, job.createdAt);
  EXPECT_EQ(edited.updatedAt, at("2024-05-02T08:00:00.000Z"));

  clock->set(at("2024-05-03T08:00:00.000Z"));
  jobs.setStatus(job.id, JobStatus::completed);
  edited = *jobs.getJobById(job.id);
  EXPECT_EQ(edited.status, JobStatus::completed);
  EXPECT_EQ(edited.completedAt, at("2024-05-03T08:00:00.000Z"));
  EXPECT_EQ(edited.updatedAt, at("2024-05-03T08:00:00.000Z"));

  for (JobStatus status : {JobStatus::active, JobStatus::archived}) {
    jobs.setStatus(job.id, JobStatus::completed);
    jobs.setStatus(job.id, status);
    EXPECT_EQ(jobs.getJobById(job.id)->status, status);
    EXPECT_EQ(stored(job.id).value("completed_at"), DbValue(DbNull{})) << status.codeText().toStdString();
  }

  clock->set(at("2024-05-04T08:00:00.000Z"));
  jobs.setOfflineMode(job.id, false);
  EXPECT_EQ(stored(job.id).value("offline_mode"), DbValue(0LL));
  EXPECT_EQ(jobs.getJobById(job.id)->updatedAt, at("2024-05-04T08:00:00.000Z"));

  // Unknown ids change nothing and fail nothing.
  EXPECT_NO_THROW(jobs.updateJob(999, f));
  EXPECT_NO_THROW(jobs.setStatus(999, JobStatus::completed));
  EXPECT_EQ(jobs.getJobById(999), std::nullopt);
}

std::vector<long long> idsOf(const QList<Job>& list) {
  std::vector<long long> out;
  for (const Job& j : list) out.push_back(j.id);
  return out;
}

TEST_F(JobRepositoryTest, ListsOrderByInstantsThenByIdAndKeepToCoilJobs) {
  // Active: newest creation first; equal instants by id.
  clock->set(at("2024-05-01T10:00:00.500Z"));
  const long long a1 = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  clock->set(at("2024-05-01T10:00:00.500250Z"));  // same millisecond, written with microseconds
  const long long a2 = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  clock->set(at("2024-05-01T09:00:00.000Z"));
  const long long a3 = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  insertJob(QStringLiteral("draft_survey"), QStringLiteral("active"));
  EXPECT_EQ(idsOf(jobs.listActiveCoilJobs()), (std::vector<long long>{a2, a1, a3}));

  // Completed: completion time, else last change; equal instants by id.
  const long long c1 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-02T12:00:00.000Z"));
  const long long c2 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-02T12:00:00.000Z"));
  const long long c3 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-01T00:00:00.000Z"),
                QStringLiteral("2024-05-03T00:00:00.000Z"));
  // As text ".123Z" sorts above ".123456Z"; as instants they share the
  // millisecond, so the higher id comes first.
  const long long c4 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-01T00:00:00.000Z"),
                QStringLiteral("2024-05-02T18:00:00.123Z"));
  const long long c5 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-01T00:00:00.000Z"),
                QStringLiteral("2024-05-02T18:00:00.123456Z"));
  // A later instant in another zone designator style.
  const long long c6 =
      insertJob(QStringLiteral("coil"), QStringLiteral("completed"), QStringLiteral("2024-05-01T00:00:00.000Z"),
                QStringLiteral("2024-05-02T20:00:00.000+01:00"));
  insertJob(QStringLiteral("stowage"), QStringLiteral("completed"));
  insertJob(QStringLiteral("coil"), QStringLiteral("archived"));
  EXPECT_EQ(idsOf(jobs.listCompletedCoilJobs()), (std::vector<long long>{c3, c6, c5, c4, c2, c1}));

  EXPECT_EQ(jobs.countCoilJobsByStatus(), 6) << "completed coil jobs only";
  EXPECT_EQ(idsOf(jobs.listActiveCoilJobs()).size(), 3u);
}

TEST_F(JobRepositoryTest, CoilCountsPerJob) {
  const long long four = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  const long long nine = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  const long long other = jobs.createJob(fields(), JobMode::barcode, noParticulars()).id;
  for (int i = 1; i <= 3; ++i) insertCoil(four, i);
  insertCoil(other, 1);

  EXPECT_EQ(jobs.coilCountsForJobs({four, nine}), (QMap<long long, int>{{four, 3}}));
  EXPECT_EQ(jobs.coilCountsForJobs({four, four, other, 12345}), (QMap<long long, int>{{four, 3}, {other, 1}}));
  EXPECT_EQ(jobs.countCoilsForJob(four), 3);
  EXPECT_EQ(jobs.countCoilsForJob(nine), 0);

  // An empty list asks nothing of the database: without the table it still answers.
  db().execute(QStringLiteral("DROP TABLE coil_photos"));
  db().execute(QStringLiteral("DROP TABLE coils"));
  EXPECT_TRUE(jobs.coilCountsForJobs({}).isEmpty());
  EXPECT_THROW(jobs.coilCountsForJobs({four}), DatabaseError);
}

TEST_F(JobRepositoryTest, DeleteRemovesTheJobItsRowsBelowAndItsFoldersOnly) {
  VesselParticulars given;
  given.flag = QStringLiteral("Malta");
  const Job gone = jobs.createJob(fields(), JobMode::data, VesselDetails(0, given, QStringLiteral("vd-gone")));
  const Job kept = jobs.createJob(fields(), JobMode::data, VesselDetails(0, given, QStringLiteral("vd-kept")));
  for (const Job& job : {gone, kept}) {
    const long long coilId = insertCoil(job.id, 1);
    db().insert(QStringLiteral("coil_photos"),
                DbRow({{QStringLiteral("coil_id"), coilId},
                       {QStringLiteral("filepath"), QStringLiteral("photos/%1/coils/%2/a.jpg").arg(job.id).arg(coilId)},
                       {QStringLiteral("photo_type"), QStringLiteral("label")},
                       {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z")}}));
    db().execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, 'general', "
                                "'p.jpg', '2024-05-01T10:00:00.000Z')"),
                 {job.id});
    db().execute(
        QStringLiteral("INSERT INTO report_generations (server_id, job_id, module_type, generated_at, file_path, "
                       "file_bytes_size, survey_type) VALUES (?, ?, 'steel_coil', '2024-05-01T10:00:00.000Z', "
                       "'r.docx', 1, 'loading')"),
        {QStringLiteral("rg-%1").arg(job.id), job.id});
    touch(QStringLiteral("photos/%1/coils/%2/a.jpg").arg(job.id).arg(coilId));
    touch(QStringLiteral("photos/%1/job/general/p.jpg").arg(job.id));
    touch(QStringLiteral("reports/job_%1/r.docx").arg(job.id));
  }
  // A neighbour whose folder name starts with the deleted id.
  touch(QStringLiteral("photos/%1%1/x.jpg").arg(gone.id));

  awaitTask(jobs.deleteJob(gone.id));

  EXPECT_EQ(jobs.getJobById(gone.id), std::nullopt);
  for (const char* table : {"coils", "job_photos", "report_generations", "vessel_details"}) {
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE job_id = ?").arg(QLatin1String(table)), {gone.id}), 0)
        << table;
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE job_id = ?").arg(QLatin1String(table)), {kept.id}), 1)
        << table;
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coil_photos")), 1);
  EXPECT_FALSE(QDir(env.path(QStringLiteral("photos/%1").arg(gone.id))).exists());
  EXPECT_FALSE(QDir(env.path(QStringLiteral("reports/job_%1").arg(gone.id))).exists());
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("photos/%1/job/general/p.jpg").arg(kept.id))));
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("reports/job_%1/r.docx").arg(kept.id))));
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("photos/%1%1/x.jpg").arg(gone.id))));

  // Deleting it again, or a job without folders, is quiet.
  EXPECT_NO_THROW(awaitTask(jobs.deleteJob(gone.id)));
}

TEST_F(JobRepositoryTest, CoilJobsNeverReachTheSyncTables) {
  const Job job = jobs.createJob(fields(), JobMode::barcode, noParticulars());
  jobs.updateJob(job.id, fields(QStringLiteral("Edited")));
  jobs.setStatus(job.id, JobStatus::completed);
  jobs.setOfflineMode(job.id, true);
  EXPECT_EQ(syncRows(), 0);
  awaitTask(jobs.deleteJob(job.id));
  EXPECT_EQ(syncRows(), 0);
}

TEST_F(JobRepositoryTest, EveryOperationNeedsTheOpenDatabase) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  VesselDetailsRepository closedParticulars(closed);
  ReportGenerationsRepository closedReports(closed, storage);
  coil::JobRepository repo(closed, identity, closedParticulars, storage, closedReports);
  touch(QStringLiteral("photos/1/a.jpg"));
  const std::function<void()> operations[] = {
      [&] { repo.getJobById(1); },           [&] { repo.createJob(fields(), JobMode::barcode, noParticulars()); },
      [&] { repo.updateJob(1, fields()); },  [&] { repo.setStatus(1, JobStatus::completed); },
      [&] { repo.setOfflineMode(1, true); }, [&] { repo.listActiveCoilJobs(); },
      [&] { repo.listCompletedCoilJobs(); }, [&] { repo.countCoilJobsByStatus(); },
      [&] { repo.coilCountsForJobs({}); },   [&] { repo.countCoilsForJob(1); },
      [&] { awaitTask(repo.deleteJob(1)); },
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(errorOf(operation), "AppDatabase.initialize() has not been called.");
  }
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("photos/1/a.jpg")))) << "a refused delete touches no folder";
  EXPECT_EQ(uuids, 0);
}

}  // namespace
}  // namespace tw::test
