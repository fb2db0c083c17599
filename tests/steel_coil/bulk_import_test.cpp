// The bulk label import on real image files and a real database: coils,
// their photos and files, failures that leave nothing behind, the in-flight
// limit and cancellation.

#include "coil_test_support.h"
#include "log_capture.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/services/bulk_import_service.h"
#include "qt_printers.h"
#include "shared/models/batch_progress.h"

#include <qcoro/qcorotimer.h>
#include <QDirIterator>
#include <QImage>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>

namespace tw::coil {

void PrintTo(const BulkImportResult& r, std::ostream* os) {
  *os << "{total " << r.total << ", succeeded " << r.succeeded << ", failed " << r.failed
      << (r.cancelled ? ", cancelled}" : "}");
}

}  // namespace tw::coil

using namespace tw;
using namespace tw::coil;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// Wraps the real copy: counts the copies in flight, holds each for a while
// and, while closed, until it is opened.
struct CopyProbe {
  PhotoStorageService* storage = nullptr;
  int started = 0;
  int inFlight = 0;
  int most = 0;
  std::chrono::milliseconds hold{0};
  bool open = true;
  std::function<void()> onStart;
};

QCoro::Task<std::optional<QString>> probedCopy(CopyProbe* probe, QString source, QString folder) {
  ++probe->started;
  probe->most = std::max(probe->most, ++probe->inFlight);
  if (probe->onStart) probe->onStart();
  co_await QCoro::sleepFor(probe->hold);
  while (!probe->open) co_await QCoro::sleepFor(5ms);
  std::optional<QString> stored;
  try {
    QCoro::Task<std::optional<QString>> copying = probe->storage->copyFile(source, folder);
    stored = co_await std::move(copying);
  } catch (...) {
    --probe->inFlight;
    throw;
  }
  --probe->inFlight;
  co_return stored;
}

class BulkImportTest : public CoilDatabaseTest {
 protected:
  BulkImportTest() {
    QObject::connect(&progress, &BatchProgressNotifier::changed,
                     [this](const BatchProgress& published) { publications.push_back(published); });
  }

  Job makeJob(JobMode mode) {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = ProductType::other;
    fields.defaultProductTypeOther = QStringLiteral("Galvanised");
    return jobs.createJob(fields, mode, VesselDetails(0));
  }

  // Small real JPEGs, each of its own colour (so of its own bytes).
  QStringList writeImages(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(QColor::fromHsv((i * 47) % 360, 200, 200));
      const QString path = env.scratchDir() + QStringLiteral("/label_%1.jpg").arg(++written_);
      EXPECT_TRUE(image.save(path, "JPEG", 90));
      paths << path;
    }
    return paths;
  }

  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Every file below the job's photo folder, relative to the documents folder.
  QStringList filesOf(const Job& job) {
    QStringList files;
    QDirIterator it(env.path(QStringLiteral("photos/%1").arg(job.id)), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(env.documentsDir().size() + 1);
    return files;
  }

  BulkImportResult run(BulkImportService& service, const Job& job, const QStringList& paths) {
    progress.setValue(BatchProgress::start(static_cast<int>(paths.size())));
    publications.clear();
    return awaitTask(service.importImages(job, progress, paths));
  }

  // Each publication is a whole record: one more image done, the counts
  // adding up, the total unchanged.
  void expectPublishedStepByStep(int total) {
    for (size_t i = 0; i < publications.size(); ++i) {
      const BatchProgress& p = publications[i];
      EXPECT_EQ(p.completed(), static_cast<int>(i) + 1);
      EXPECT_EQ(p.succeeded() + p.failed(), p.completed());
      EXPECT_EQ(p.total(), total);
    }
  }

  CoilRepository coils{*database, storage};
  BatchProgressNotifier progress{BatchProgress::start(0)};
  std::vector<BatchProgress> publications;

 private:
  int written_ = 0;
};

TEST_F(BulkImportTest, AnEmptyListFinishesAtOnce) {
  BulkImportService service(*database, storage);
  const Job job = makeJob(JobMode::data);
  QCoro::Task<BulkImportResult> importing = service.importImages(job, progress, {});
  ASSERT_TRUE(importing.isReady());
  EXPECT_EQ(awaitTask(std::move(importing)), (BulkImportResult{0, 0, 0, false, {}}));
  EXPECT_TRUE(publications.empty());
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
}

// One pending coil per image, numbered in the order picked, with the job's
// default product, and its image copied unchanged under the coil's folder as
// a label photo (a general photo in a barcode job).
TEST_F(BulkImportTest, EachImageBecomesAPendingCoilWithItsPhoto) {
  const std::pair<JobMode, CoilPhotoType> cases[] = {{JobMode::data, CoilPhotoType::label},
                                                     {JobMode::barcode, CoilPhotoType::general}};
  BulkImportService service(*database, storage);
  for (const auto& [mode, photoType] : cases) {
    SCOPED_TRACE(mode.codeText().toStdString());
    const Job job = makeJob(mode);
    const QStringList images = writeImages(5);
    EXPECT_EQ(run(service, job, images), (BulkImportResult{5, 5, 0, false, {}}));
    ASSERT_EQ(publications.size(), 5u);
    expectPublishedStepByStep(5);
    EXPECT_EQ(progress.value().succeeded(), 5);

    auto listed = coils.listCoilsForJob(job.id);
    ASSERT_EQ(listed.size(), 5);
    std::reverse(listed.begin(), listed.end());  // lowest number first
    for (int i = 0; i < 5; ++i) {
      const auto& [coil, photoCount] = listed[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(coil.sequenceNum, i + 1);
      EXPECT_EQ(coil.captureStatus, CaptureStatus::pending);
      EXPECT_EQ(coil.barcode, std::nullopt);
      EXPECT_EQ(coil.productType, ProductType::other);
      EXPECT_EQ(coil.productTypeOther, QStringLiteral("Galvanised"));
      EXPECT_EQ(photoCount, 1);
      const QList<CoilPhoto> photos = coils.listPhotosForCoil(coil.id);
      ASSERT_EQ(photos.size(), 1);
      EXPECT_EQ(photos[0].photoType, photoType);
      EXPECT_TRUE(photos[0].filepath.startsWith(QStringLiteral("photos/%1/coils/%2/photo_").arg(job.id).arg(coil.id)))
          << photos[0].filepath.toStdString();
      EXPECT_EQ(bytesOf(env.path(photos[0].filepath)), bytesOf(images[i]));
      EXPECT_TRUE(QFile::exists(images[i]));  // the picked file stays
    }
    EXPECT_EQ(filesOf(job).size(), 5);
  }
}

// A failed image leaves no coil, no photo row and no copied file, and the
// import goes on with the rest.
TEST_F(BulkImportTest, AFailedImageLeavesNothingBehind) {
  struct Case {
    const char* name;
    QString trigger;  // a temporary trigger that makes one write fail
    bool missingMiddle;
    BulkImportResult expected;
  };
  const Case cases[] = {
      {"missing file", QString(), true, {3, 2, 1, false, {}}},
      {"photo row refused",
       QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON coil_photos "
                      "BEGIN SELECT RAISE(ABORT, 'photo row refused'); END"),
       false,
       {3, 0, 3, false, {}}},
      {"status write refused",
       QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF capture_status ON coils "
                      "BEGIN SELECT RAISE(ABORT, 'status write refused'); END"),
       false,
       {3, 0, 3, false, {}}},
  };
  BulkImportService service(*database, storage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Job job = makeJob(JobMode::data);
    QStringList images = writeImages(3);
    if (c.missingMiddle) images[1] = env.scratchDir() + QStringLiteral("/gone.jpg");
    if (!c.trigger.isEmpty()) db().execute(c.trigger);
    LogCapture log;
    EXPECT_EQ(run(service, job, images), c.expected);
    db().execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse"));
    expectPublishedStepByStep(3);

    EXPECT_EQ(coils.listCoilsForJob(job.id).size(), c.expected.succeeded);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coil_photos p JOIN coils k ON k.id = p.coil_id "
                                   "WHERE k.job_id = ?"),
                    {job.id}),
              c.expected.succeeded);
    EXPECT_EQ(filesOf(job).size(), c.expected.succeeded);
    if (!c.trigger.isEmpty()) {
      for (const QString& image : images) {
        EXPECT_TRUE(log.contains(QStringLiteral("[BULK_IMPORT] worker failed for ") + image + QStringLiteral(": ")))
            << log.all().toStdString();
      }
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.name))) << log.all().toStdString();
    }
  }
  // Numbers of the coils that stayed are distinct and none was reused.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coils")), 2);
}

TEST_F(BulkImportTest, NeverMoreThanThreeImagesInFlight) {
  CopyProbe probe;
  probe.storage = &storage;
  // The first copies wait until three have started, so three overlap however
  // busy the machine is; none may start beyond them.
  probe.open = false;
  probe.onStart = [&probe]() {
    if (probe.started >= BulkImportService::kMaxInFlight) probe.open = true;
  };
  BulkImportService service(*database, storage, [&probe](QString source, QString folder) {
    return probedCopy(&probe, std::move(source), std::move(folder));
  });
  const Job job = makeJob(JobMode::data);
  EXPECT_EQ(run(service, job, writeImages(7)), (BulkImportResult{7, 7, 0, false, {}}));
  EXPECT_EQ(probe.started, 7);
  EXPECT_EQ(probe.most, BulkImportService::kMaxInFlight);
  QSet<long long> numbers;
  for (const auto& [coil, photos] : coils.listCoilsForJob(job.id)) numbers.insert(coil.sequenceNum);
  EXPECT_EQ(numbers, (QSet<long long>{1, 2, 3, 4, 5, 6, 7}));
}

// A cancel request while three images are in flight lets those three finish
// (one of them a failure) and starts no other.
TEST_F(BulkImportTest, CancelLetsTheImagesInFlightFinish) {
  CopyProbe probe;
  probe.storage = &storage;
  probe.open = false;
  probe.onStart = [&]() {
    if (probe.inFlight < 3) return;
    QTimer::singleShot(0, [&]() {
      BatchProgress::Changes cancel;
      cancel.cancelRequested = true;
      progress.setValue(progress.value().copyWith(cancel));
      probe.open = true;
    });
  };
  BulkImportService service(*database, storage, [&probe](QString source, QString folder) {
    return probedCopy(&probe, std::move(source), std::move(folder));
  });
  const Job job = makeJob(JobMode::data);
  QStringList images = writeImages(7);
  images[1] = env.scratchDir() + QStringLiteral("/gone.jpg");

  EXPECT_EQ(run(service, job, images), (BulkImportResult{7, 2, 1, true, {}}));
  EXPECT_EQ(probe.started, 3);
  EXPECT_EQ(progress.value().completed(), 3);
  EXPECT_TRUE(progress.value().cancelRequested());
  // The published records after the request keep it.
  ASSERT_EQ(publications.size(), 4u);  // the request, then three images
  EXPECT_TRUE(publications.back().cancelRequested());
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 2);
  EXPECT_EQ(filesOf(job).size(), 2);
}

}  // namespace
