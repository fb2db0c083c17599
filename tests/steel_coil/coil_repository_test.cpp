// Coils and coil photos on a real database file with the photo files on
// disk: running numbers, duplicate barcodes, reordering, field writes, the
// report's coil set, photo order and counts, deletion, and coils created by
// overlapping tasks.

#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "coil_test_support.h"
#include "core/database/row_reader.h"
#include "core/utils/time_stamps.h"
#include "log_capture.h"
#include "qt_printers.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <set>

namespace tw::test {
namespace {

using coil::CaptureStatus;
using coil::Coil;
using coil::CoilFields;
using coil::CoilPhoto;
using coil::CoilPhotoType;
using coil::CoilRepository;
using coil::ProductType;
using coil::SelectedIssue;
using coil::SilverNitrateResult;

TimePoint at(const char* iso) { return *parseIsoTime(iso); }

std::vector<long long> ids(const QList<Coil>& coils) {
  std::vector<long long> out;
  for (const Coil& c : coils) out.push_back(c.id);
  return out;
}

class CoilRepositoryTest : public CoilDatabaseTest {
 protected:
  long long newJob() { return insertJob(QStringLiteral("coil"), QStringLiteral("active")); }

  // The job's coils as (number, id), in sequence order.
  std::vector<std::pair<long long, long long>> numbers(long long jobId) {
    std::vector<std::pair<long long, long long>> out;
    for (const DbRow& row :
         db().query(QStringLiteral("SELECT sequence_num, id FROM coils WHERE job_id = ? ORDER BY sequence_num, id"),
                    {jobId})) {
      out.emplace_back(*row.asInt(QStringLiteral("sequence_num")), *row.asInt(QStringLiteral("id")));
    }
    return out;
  }

  DbRow stored(long long coilId) {
    return *db().queryFirst(QStringLiteral("SELECT * FROM coils WHERE id = ?"), {coilId});
  }

  CoilRepository coils{*database, storage};
  long long job = newJob();
};

TEST_F(CoilRepositoryTest, NumbersRunOnAndGapsAreNeverFilled) {
  const Coil first = coils.createCoil(job);
  EXPECT_EQ(first.sequenceNum, 1);
  EXPECT_EQ(first.captureStatus, CaptureStatus::manual);
  EXPECT_EQ(first.silverNitrateTest, SilverNitrateResult::notTested);
  EXPECT_TRUE(first.issues.isEmpty());
  EXPECT_EQ(coils.getCoilById(first.id), first);
  const Coil second = coils.createCoil(job);
  const Coil third = coils.createCoil(job);
  EXPECT_EQ(coils.createCoil(newJob()).sequenceNum, 1) << "each job counts on its own";

  // Deleting the last coil frees its number; deleting a middle one does not.
  awaitTask(coils.deleteCoil(third.id));
  EXPECT_EQ(coils.createCoil(job).sequenceNum, 3);
  awaitTask(coils.deleteCoil(second.id));
  EXPECT_EQ(coils.createCoil(job).sequenceNum, 4);
}

TEST_F(CoilRepositoryTest, CreateNormalisesWhatItIsGiven) {
  clock->set(at("2024-05-01T10:00:00.250Z"));
  struct Case {
    std::optional<QString> barcode;
    std::optional<ProductType> type;
    std::optional<QString> other;
    DbValue storedBarcode;
    DbValue storedType;
    DbValue storedOther;
  };
  const Case cases[] = {
      {QStringLiteral("  AB12 "), ProductType::other, QStringLiteral(" Galvanised "), QStringLiteral("AB12"),
       QStringLiteral("Other"), QStringLiteral("Galvanised")},
      {QStringLiteral("   "), ProductType::other, QStringLiteral("  "), DbNull{}, QStringLiteral("Other"), DbNull{}},
      {std::nullopt, ProductType::cr, QStringLiteral("x"), DbNull{}, QStringLiteral("CR"), DbNull{}},
      {QStringLiteral("z9"), std::nullopt, QStringLiteral("x"), QStringLiteral("z9"), DbNull{}, DbNull{}},
  };
  for (const Case& c : cases) {
    const Coil created = coils.createCoil(job, c.barcode, c.type, c.other);
    const DbRow row = stored(created.id);
    EXPECT_EQ(row.value("barcode"), c.storedBarcode);
    EXPECT_EQ(row.value("product_type"), c.storedType);
    EXPECT_EQ(row.value("product_type_other"), c.storedOther);
    EXPECT_EQ(row.value("created_at"), DbValue(QStringLiteral("2024-05-01T10:00:00.250Z")));
    EXPECT_EQ(row.value("updated_at"), row.value("created_at"));
    EXPECT_EQ(row.value("issues"), DbValue(DbNull{}));
    EXPECT_EQ(coils.getCoilById(created.id), created) << "the returned coil is what reads back";
  }
}

TEST_F(CoilRepositoryTest, DuplicateBarcodesFoldCaseAndBlanksOnBothSides) {
  const Coil stored1 = coils.createCoil(job, QStringLiteral("AB12"));
  db().execute(QStringLiteral("UPDATE coils SET barcode = 'AB12 ' WHERE id = ?"),
               {stored1.id});  // as an older build left it
  coils.createCoil(job, QStringLiteral("CD34"));
  const Coil stored2 = coils.createCoil(job, QStringLiteral("ab12"));
  const long long otherJob = newJob();
  coils.createCoil(otherJob, QStringLiteral("AB12"));

  struct Case {
    const char* name;
    QString barcode;
    std::optional<long long> exclude;
    std::vector<long long> all;  // findCoilsByBarcode; findByBarcodeInJob gives the first
  };
  const Case cases[] = {
      {"blanks around", QStringLiteral("  ab12\t"), std::nullopt, {stored1.id, stored2.id}},
      {"upper case", QStringLiteral("AB12"), std::nullopt, {stored1.id, stored2.id}},
      {"itself excluded", QStringLiteral("ab12"), stored1.id, {stored2.id}},
      {"no such barcode", QStringLiteral("AB1"), std::nullopt, {}},
      {"blank", QStringLiteral("   "), std::nullopt, {}},
      {"empty", QString(), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(coils.findCoilsByBarcode(c.barcode, c.exclude.value_or(-1), job)), c.all);
    const std::optional<Coil> first = coils.findByBarcodeInJob(c.barcode, job, c.exclude);
    EXPECT_EQ(first ? std::optional<long long>(first->id) : std::nullopt,
              c.all.empty() ? std::nullopt : std::optional<long long>(c.all.front()));
  }
  EXPECT_EQ(ids(coils.findCoilsByBarcode(QStringLiteral("ab12"), stored2.id, otherJob)).size(), 1u)
      << "another job's coil is found only in its own job";

  // Letter case outside ASCII is compared as stored: SQLite folds ASCII only,
  // on both sides alike.
  const Coil umlaut = coils.createCoil(job, QStringLiteral("\u00c4X1"));
  EXPECT_EQ(coils.findByBarcodeInJob(QStringLiteral("\u00c4x1"), job)->id, umlaut.id);
  EXPECT_EQ(coils.findByBarcodeInJob(QStringLiteral("\u00e4x1"), job), std::nullopt);

  // A blank barcode never reaches the database: without the table it still answers.
  db().execute(QStringLiteral("DROP TABLE coil_photos"));
  db().execute(QStringLiteral("DROP TABLE coils"));
  EXPECT_EQ(coils.findByBarcodeInJob(QStringLiteral(" "), job), std::nullopt);
  EXPECT_TRUE(coils.findCoilsByBarcode(QString(), 1, job).isEmpty());
  EXPECT_THROW(coils.findByBarcodeInJob(QStringLiteral("AB12"), job), DatabaseError);
}

TEST_F(CoilRepositoryTest, ReorderRenumbersOnlyTheJobsOwnCoils) {
  std::vector<long long> made;
  for (int i = 0; i < 3; ++i) made.push_back(coils.createCoil(job).id);
  const Coil foreign = coils.createCoil(newJob());
  clock->set(at("2024-06-01T00:00:00.000Z"));

  // The new order: the third, the first, the second; the foreign id is ignored.
  coils.reorderCoils(job, {made[2], made[0], foreign.id, made[1]});
  EXPECT_EQ(numbers(job), (std::vector<std::pair<long long, long long>>{{1, made[2]}, {2, made[0]}, {4, made[1]}}));
  EXPECT_EQ(stored(made[0]).value("updated_at"), DbValue(QStringLiteral("2024-06-01T00:00:00.000Z")));
  EXPECT_EQ(coils.getCoilById(foreign.id)->sequenceNum, 1);
  EXPECT_EQ(coils.getCoilById(foreign.id)->jobId, foreign.jobId);

  coils.reorderCoils(job, {made[1], made[0], made[2]});
  EXPECT_EQ(numbers(job), (std::vector<std::pair<long long, long long>>{{1, made[1]}, {2, made[0]}, {3, made[2]}}));
  EXPECT_NO_THROW(coils.reorderCoils(job, {}));
  EXPECT_EQ(coils.createCoil(job).sequenceNum, 4);
}

TEST_F(CoilRepositoryTest, FieldWritesNormaliseTextsAndKeepOrWriteTheStatus) {
  const Coil coil = coils.createCoil(job, QStringLiteral("AB12"));
  coils.updateCaptureStatus(coil.id, CaptureStatus::pending);
  EXPECT_EQ(stored(coil.id).value("capture_status"), DbValue(QStringLiteral("pending")));

  CoilFields f;
  f.barcode = QStringLiteral(" XY9 ");
  f.issues = {{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
              {QStringLiteral("EDGE_BENT"), std::nullopt}};
  f.notes = QStringLiteral("   ");
  f.productType = ProductType::cr;
  f.productTypeOther = QStringLiteral("Galvanised");
  f.silverNitrateTest = SilverNitrateResult::negative;
  f.netMassKg = 12500.25;
  f.manufacturer = QStringLiteral("  Mill A ");
  f.sizeMm = QString();
  f.heatNumber = QStringLiteral("H1");
  clock->set(at("2024-07-01T00:00:00.000Z"));
  {
    LogCapture log;
    coils.updateCoilFields(coil.id, f);
    EXPECT_TRUE(log.contains(QStringLiteral("[REPO] Writing capture_status=null (coil_id=%1)").arg(coil.id)))
        << log.all().toStdString();
  }
  DbRow row = stored(coil.id);
  EXPECT_EQ(row.value("capture_status"), DbValue(QStringLiteral("pending"))) << "no status given: the stored one stays";
  EXPECT_EQ(row.value("barcode"), DbValue(QStringLiteral("XY9")));
  EXPECT_EQ(row.value("notes"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("product_type"), DbValue(QStringLiteral("CR")));
  EXPECT_EQ(row.value("product_type_other"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("silver_nitrate_test"), DbValue(QStringLiteral("negative")));
  EXPECT_EQ(row.value("net_mass_kg"), DbValue(12500.25));
  EXPECT_EQ(row.value("gross_mass_kg"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("manufacturer"), DbValue(QStringLiteral("Mill A")));
  EXPECT_EQ(row.value("size_mm"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("specification"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("issues"),
            DbValue(QStringLiteral(R"([{"id":"RUST_LIGHT","sub":"CAUSE_SEAWATER"},{"id":"EDGE_BENT","sub":null}])")));
  EXPECT_EQ(row.value("updated_at"), DbValue(QStringLiteral("2024-07-01T00:00:00.000Z")));
  EXPECT_EQ(coils.getCoilById(coil.id)->issues, f.issues);

  // Everything is written every time: an emptied form clears the row.
  CoilFields cleared;
  cleared.captureStatus = CaptureStatus::duplicate;
  cleared.productType = ProductType::other;
  cleared.productTypeOther = QStringLiteral(" Tinplate ");
  {
    LogCapture log;
    coils.updateCoilFields(coil.id, cleared);
    EXPECT_TRUE(log.contains(QStringLiteral("[REPO] Writing capture_status=duplicate (coil_id=%1)").arg(coil.id)));
  }
  row = stored(coil.id);
  EXPECT_EQ(row.value("capture_status"), DbValue(QStringLiteral("duplicate")));
  EXPECT_EQ(row.value("barcode"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("issues"), DbValue(DbNull{})) << "no issues is NULL, never []";
  EXPECT_EQ(row.value("net_mass_kg"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("manufacturer"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("heat_number"), DbValue(DbNull{}));
  EXPECT_EQ(row.value("silver_nitrate_test"), DbValue(QStringLiteral("not_tested")));
  EXPECT_EQ(row.value("product_type_other"), DbValue(QStringLiteral("Tinplate")));

  // Unknown ids change nothing and fail nothing.
  EXPECT_NO_THROW(coils.updateCoilFields(99999, cleared));
  EXPECT_NO_THROW(coils.updateCaptureStatus(99999, CaptureStatus::failed));
}

TEST_F(CoilRepositoryTest, ReportableCoilsHaveIssuesOrAPositiveTest) {
  const Coil plain = coils.createCoil(job);
  const Coil damaged = coils.createCoil(job);
  const Coil positive = coils.createCoil(job);
  const Coil negative = coils.createCoil(job);
  const Coil emptyText = coils.createCoil(job);
  const Coil otherJob = coils.createCoil(newJob());
  CoilFields withIssue;
  withIssue.issues = {{QStringLiteral("EDGE_BENT"), std::nullopt}};
  coils.updateCoilFields(damaged.id, withIssue);
  coils.updateCoilFields(otherJob.id, withIssue);
  CoilFields test;
  test.silverNitrateTest = SilverNitrateResult::positive;
  coils.updateCoilFields(positive.id, test);
  test.silverNitrateTest = SilverNitrateResult::negative;
  coils.updateCoilFields(negative.id, test);
  db().execute(QStringLiteral("UPDATE coils SET issues = '' WHERE id = ?"), {emptyText.id});

  EXPECT_EQ(ids(coils.listReportableCoilsForJob(job)), (std::vector<long long>{damaged.id, positive.id}));
  coils.reorderCoils(job, {positive.id, damaged.id, plain.id, negative.id, emptyText.id});
  EXPECT_EQ(ids(coils.listReportableCoilsForJob(job)), (std::vector<long long>{positive.id, damaged.id}));
}

TEST_F(CoilRepositoryTest, ListsCoilsHighestNumberFirstWithPhotoCountsAndPhotosOldestFirst) {
  const Coil one = coils.createCoil(job);
  const Coil two = coils.createCoil(job);
  coils.createCoil(newJob());

  // Photos of one millisecond, written with and without microseconds, and
  // one written earlier.
  clock->set(at("2024-05-01T10:00:00.500Z"));
  const CoilPhoto a = coils.addPhoto(one.id, QStringLiteral("photos/1/coils/1/a.jpg"), CoilPhotoType::label);
  clock->set(at("2024-05-01T10:00:00.500400Z"));
  const CoilPhoto b = coils.addPhoto(one.id, QStringLiteral("photos/1/coils/1/b.jpg"), CoilPhotoType::damage);
  clock->set(at("2024-05-01T09:59:59.999999Z"));
  const CoilPhoto c = coils.addPhoto(one.id, QStringLiteral("photos/1/coils/1/c.jpg"), CoilPhotoType::general);
  EXPECT_EQ(a.caption, std::nullopt);
  EXPECT_EQ(b.photoType, CoilPhotoType::damage);

  const QList<CoilPhoto> photos = coils.listPhotosForCoil(one.id);
  EXPECT_EQ(photos, (QList<CoilPhoto>{c, a, b}));
  EXPECT_TRUE(coils.listPhotosForCoil(two.id).isEmpty());

  const auto listed = coils.listCoilsForJob(job);
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0].first, two);
  EXPECT_EQ(listed[0].second, 0);
  EXPECT_EQ(listed[1].first, one);
  EXPECT_EQ(listed[1].second, 3);

  // One unreadable row fails the whole listing.
  db().execute(QStringLiteral("UPDATE coils SET issues = 'broken' WHERE id = ?"), {two.id});
  EXPECT_THROW(coils.listCoilsForJob(job), RowTypeError);
  db().execute(QStringLiteral("UPDATE coil_photos SET photo_type = 'Label' WHERE id = ?"), {a.id});
  EXPECT_THROW(coils.listPhotosForCoil(one.id), std::invalid_argument);
}

TEST_F(CoilRepositoryTest, DeletingRemovesRowsAndFilesButLeavesTheCoilFolder) {
  const Coil coil = coils.createCoil(job);
  const Coil kept = coils.createCoil(job);
  const QString folder = QStringLiteral("photos/%1/coils/%2").arg(job).arg(coil.id);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) touch(folder + "/" + name);
  touch(folder + "/unlisted.jpg");
  const CoilPhoto a = coils.addPhoto(coil.id, folder + "/a.jpg", CoilPhotoType::label);
  coils.addPhoto(coil.id, folder + "/b.jpg", CoilPhotoType::damage);
  coils.addPhoto(coil.id, folder + "/gone.jpg", CoilPhotoType::damage);  // its file is already gone
  coils.addPhoto(kept.id, folder + "/c.jpg", CoilPhotoType::general);

  awaitTask(coils.deletePhoto(a));
  EXPECT_FALSE(QFile::exists(env.path(folder + "/a.jpg")));
  EXPECT_EQ(coils.listPhotosForCoil(coil.id).size(), 2);

  awaitTask(coils.deleteCoil(coil.id));
  EXPECT_EQ(coils.getCoilById(coil.id), std::nullopt);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coil_photos WHERE coil_id = ?"), {coil.id}), 0);
  EXPECT_FALSE(QFile::exists(env.path(folder + "/b.jpg")));
  EXPECT_TRUE(QFile::exists(env.path(folder + "/c.jpg"))) << "another coil's photo";
  EXPECT_TRUE(QFile::exists(env.path(folder + "/unlisted.jpg")));
  EXPECT_TRUE(QDir(env.path(folder)).exists());
  EXPECT_EQ(coils.listCoilsForJob(job).size(), 1);
}

TEST_F(CoilRepositoryTest, AFileFailureReachesTheCallerAfterTheRowIsGone) {
  const Coil coil = coils.createCoil(job);
  const QString folder = QStringLiteral("photos/%1/coils/%2").arg(job).arg(coil.id);
  touch(folder + "/a.jpg");
  touch(folder + "/z.jpg");
  coils.addPhoto(coil.id, folder + "/a.jpg", CoilPhotoType::label);
  coils.addPhoto(coil.id, QStringLiteral("../outside.jpg"), CoilPhotoType::label);  // refused by the photo store
  coils.addPhoto(coil.id, folder + "/z.jpg", CoilPhotoType::label);

  EXPECT_THROW(awaitTask(coils.deleteCoil(coil.id)), std::invalid_argument);
  EXPECT_EQ(coils.getCoilById(coil.id), std::nullopt);
  EXPECT_FALSE(QFile::exists(env.path(folder + "/a.jpg")));
  EXPECT_TRUE(QFile::exists(env.path(folder + "/z.jpg"))) << "files after the failure stay";
}

// One bulk-import item: waits, creates its coil, waits again, writes its fields.
QCoro::Task<Coil> importOne(CoilRepository* coils, long long jobId, QString barcode, int firstWaitMs) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(firstWaitMs));
  const Coil coil = coils->createCoil(jobId, barcode);
  co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  CoilFields fields;
  fields.barcode = barcode;
  fields.captureStatus = CaptureStatus::success;
  coils->updateCoilFields(coil.id, fields);
  co_return coil;
}

TEST_F(CoilRepositoryTest, CoilsCreatedByOverlappingTasksGetDistinctNumbers) {
  LogCapture quiet;
  coils.createCoil(job);
  std::vector<QCoro::Task<Coil>> running;
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 3; ++k)
      running.push_back(importOne(&coils, job, QStringLiteral("B%1-%2").arg(round).arg(k), k % 2));
  }
  std::set<long long> numbersSeen;
  for (auto& task : running) numbersSeen.insert(awaitTask(std::move(task)).sequenceNum);
  EXPECT_EQ(numbersSeen.size(), 12u);
  EXPECT_EQ(*numbersSeen.begin(), 2);
  EXPECT_EQ(*numbersSeen.rbegin(), 13);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT sequence_num) AS c FROM coils WHERE job_id = ?"), {job}), 13);
}

TEST_F(CoilRepositoryTest, EveryOperationNeedsTheOpenDatabase) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  CoilRepository repo(closed, storage);
  touch(QStringLiteral("photos/1/coils/1/a.jpg"));
  CoilPhoto photo;
  photo.id = 1;
  photo.filepath = QStringLiteral("photos/1/coils/1/a.jpg");
  const std::function<void()> operations[] = {
      [&] { repo.listCoilsForJob(1); },
      [&] { repo.createCoil(1); },
      [&] { repo.findByBarcodeInJob(QString(), 1); },
      [&] { repo.findCoilsByBarcode(QString(), 1, 1); },
      [&] { repo.getCoilById(1); },
      [&] { repo.listReportableCoilsForJob(1); },
      [&] { repo.reorderCoils(1, {}); },
      [&] { repo.updateCoilFields(1, {}); },
      [&] { repo.updateCaptureStatus(1, CaptureStatus::failed); },
      [&] { repo.listPhotosForCoil(1); },
      [&] { repo.addPhoto(1, photo.filepath, CoilPhotoType::label); },
      [&] { awaitTask(repo.deletePhoto(photo)); },
      [&] { awaitTask(repo.deleteCoil(1)); },
  };
  for (const auto& operation : operations) {
    try {
      operation();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  }
  EXPECT_TRUE(QFile::exists(env.path(photo.filepath))) << "a refused delete touches no file";
}

}  // namespace
}  // namespace tw::test
