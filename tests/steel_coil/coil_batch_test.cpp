// The batch runs of the coil list on a real database with photo files on
// disk: at most three coils in flight, cancelling, the label reading's writes
// (duplicates, the job's default product on a failed reading), the barcode
// detection with the scanner gate and the time limit, the summaries; then
// "Process Labels" from the list offscreen.

#include "coil_test_support.h"
#include "extraction/extraction_test_support.h"
#include "log_capture.h"
#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_list_controller.h"
#include "modules/steel_coil/v2/screens/coil_list_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/services/coil_batch_runner.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "screen_fixture.h"
#include "shared/widgets/batch_progress_dialog.h"
#include "shell/kit_dialog.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

using namespace std::chrono_literals;
using coil::CaptureStatus;
using coil::CloudOcrClient;
using coil::CoilBatchRunner;
using coil::OcrResult;

// A scanner that answers after a delay and counts analyses running at once.
class SlowScanner final : public BarcodeScanner {
 public:
  QCoro::Task<QList<ScannedBarcode>> scanImageFile(QString path) override {
    // Counted before the first suspension, so most records how many analyses really overlapped.
    // The answer is looked up only after the delay. A file without an entry gives a null string
    // and so no barcode, while an entry of blanks is not null and is returned as a code.
    most = std::max(most, ++running);
    ++calls;
    co_await QCoro::sleepFor(delay);
    --running;
    const QString value = answers.value(QFileInfo(path).baseName());
    if (value.isNull()) co_return QList<ScannedBarcode>{};
    co_return QList<ScannedBarcode>{{value, QStringLiteral("CODE_128")}};
  }
  std::chrono::milliseconds delay{20ms};
  QMap<QString, QString> answers;  // file base name -> value read
  int running = 0;
  int most = 0;
  int calls = 0;
};

// Runs the batch runner on a real database and real photo files, with only the label reader and
// the scanner replaced. Both doubles find their answer by the photo's base name and count what is
// in flight; the tests read these counters directly.
class CoilBatchTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  void TearDown() override {
    // The screens hold the database, the storage and the runner, so they are torn down here, while
    // the fixture's members still exist. Pending events are then handled before those members go.
    shell.reset();
    processEvents();
  }
  coil::Job makeJob(coil::JobMode mode = coil::JobMode::data, std::optional<coil::ProductType> type = std::nullopt,
                    QString other = {}) {
    coil::JobFields fields;
    fields.name = QStringLiteral("Berth 7");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = type;
    fields.defaultProductTypeOther = other;
    return jobs.createJob(fields, mode, VesselDetails(0));
  }
  // A pending coil with one photo of that kind on disk, named after its number.
  coil::Coil pendingCoil(long long jobId, coil::CoilPhotoType type = coil::CoilPhotoType::label,
                         std::optional<QString> barcode = std::nullopt) {
    coil::Coil made = coils.createCoil(jobId, barcode);
    // Set explicitly, because a new coil need not be pending: one created with a barcode is
    // manual.
    coils.updateCaptureStatus(made.id, CaptureStatus::pending);
    // The base name is "c" and the sequence number, so the job's fourth coil has the file c4.jpg.
    // The doubles and several expectations depend on this name.
    const QString relative = QStringLiteral("photos/%1/coils/%2/c%3.jpg").arg(jobId).arg(made.id).arg(made.sequenceNum);
    touch(relative);
    coils.addPhoto(made.id, relative, type);
    // Read again so that the caller sees the pending status and not the coil as it was first
    // created.
    return *coils.getCoilById(made.id);
  }
  // A reader that holds each request for a while and counts those in flight.
  CoilBatchRunner::Extract reader(std::function<OcrResult(QString)> answer) {
    return [this, answer](QString path) -> QCoro::Task<OcrResult> {
      // The coroutine is a lambda without captures that receives everything as parameters.
      // Parameters are copied into the coroutine frame, whereas captures live in the lambda
      // object, which may be gone when the coroutine resumes.
      return [](CoilBatchTest* t, std::function<OcrResult(QString)> a, QString p) -> QCoro::Task<OcrResult> {
        // Raised before the first wait and lowered after the last one, so the highest value is the
        // number of readings that overlapped.
        t->mostReading = std::max(t->mostReading, ++t->reading);
        ++t->requests;
        while (t->holdReadings) co_await QCoro::sleepFor(5ms);
        co_await QCoro::sleepFor(t->readDelay);
        --t->reading;
        co_return a(p);
      }(this, answer, std::move(path));
    };
  }
  // A successful reading with fixed mass and product; only the coil id varies. "HR coil" is
  // expected to be stored as ProductType::hr.
  static OcrResult label(QString coilId) {
    OcrResult r;
    r.status = CaptureStatus::success;
    r.coilId = coilId;
    r.netMassKg = 950.0;
    r.productType = QStringLiteral("HR coil");
    return r;
  }
  // The default limit of 60 s is far beyond the delays used here, so only the test that passes a
  // shorter one can run into it.
  CoilBatchRunner makeRunner(CoilBatchRunner::Extract extract, std::chrono::milliseconds limit = 60s) {
    CoilBatchRunner::Options options;
    options.extract = std::move(extract);
    // Hands out the fixture's own scanner, so a test can set its answers beforehand and read its
    // counters afterwards.
    options.scannerFactory = [this] { return scanner; };
    options.coilTimeLimit = limit;
    return CoilBatchRunner(*database, storage, options);
  }
  QList<long long> idsOf(const QList<coil::Coil>& list) {
    QList<long long> ids;
    for (const auto& c : list) ids << c.id;
    return ids;
  }

  coil::CoilRepository coils{*database, storage};
  std::shared_ptr<SlowScanner> scanner = std::make_shared<SlowScanner>();
  int reading = 0;
  int mostReading = 0;
  int requests = 0;
  // While true, readings that have started stay open, polling every 5 ms. This lets a test act at
  // a moment when it knows how many are in flight.
  bool holdReadings = false;
  // Long enough for several readings to overlap; without it each might finish before the next one
  // starts.
  std::chrono::milliseconds readDelay{15ms};
};

TEST_F(CoilBatchTest, SevenCoilsRunThreeAtATimeAndAllCount) {
  const coil::Job job = makeJob();
  QList<coil::Coil> made;
  for (int i = 0; i < 7; ++i) made << pendingCoil(job.id);
  // Each reading returns its own file name as the coil id, so no two coils get the same barcode
  // and none ends as a duplicate.
  CoilBatchRunner runner = makeRunner(reader([](QString path) { return label(QFileInfo(path).baseName()); }));
  BatchProgressNotifier progress(BatchProgress::start(7));
  int publications = 0;
  QObject::connect(&progress, &BatchProgressNotifier::changed, [&](const BatchProgress&) { ++publications; });
  const BatchProgress last = awaitTask(runner.runLabels(job, idsOf(made), progress)).progress;
  // Exactly three: more would break the limit, fewer would mean that the runner does not use it.
  EXPECT_EQ(mostReading, 3);
  EXPECT_EQ(last.completed(), 7);
  EXPECT_EQ(last.succeeded(), 7);
  // One publication for each coil finished, and none extra at the start or the end.
  EXPECT_EQ(publications, 7);
  // made[3] is the fourth coil, so its file is c4.jpg and the reader answered "c4".
  EXPECT_EQ(coils.getCoilById(made[3].id)->barcode, QStringLiteral("c4"));
  EXPECT_EQ(coils.getCoilById(made[3].id)->captureStatus, CaptureStatus::success);
  EXPECT_EQ(coils.getCoilById(made[3].id)->productType, coil::ProductType::hr);
  EXPECT_EQ(CoilBatchRunner::labelSummary(last).text, QStringLiteral("All 7 coils scanned successfully."));
}

TEST_F(CoilBatchTest, CancellingLetsTheCoilsInFlightFinishAndStartsNoOther) {
  const coil::Job job = makeJob();
  QList<coil::Coil> made;
  for (int i = 0; i < 7; ++i) made << pendingCoil(job.id);
  CoilBatchRunner runner = makeRunner(reader([](QString) { return label(QString()); }));
  // With 7 coils the cancel leaves four unstarted. With 3 every coil is already in flight and all
  // of them finish, yet the summary must still say "Cancelled".
  for (int total : {7, 3}) {
    requests = 0;
    holdReadings = true;
    BatchProgressNotifier progress(BatchProgress::start(total));
    // Shared with the coroutine below, which writes it when the run ends. Shared ownership keeps
    // the target alive even if the loop body is left first.
    auto last = std::make_shared<std::optional<BatchProgress>>();
    // Starts the run without waiting for it. A QCoro coroutine runs at once up to its first
    // suspension and goes on after its Task is dropped, so the test can cancel in the middle. The
    // task and the target are parameters, which keeps them in the coroutine frame.
    [](QCoro::Task<coil::LabelRunResult> running, std::shared_ptr<std::optional<BatchProgress>> out) -> QCoro::Task<> {
      *out = (co_await std::move(running)).progress;
    }(runner.runLabels(job, idsOf(made.mid(0, total)), progress), last);
    // All three places are now taken and held, so the cancel arrives at a known point.
    waitUntil([&] { return requests == 3; });
    // Set before the readings are released; the other way round, a finished reading could let a
    // fourth coil start first.
    progress.setValue(progress.value().copyWith({.cancelRequested = true}));
    holdReadings = false;
    waitUntil([&] { return last->has_value(); });
    // Stops the test if the wait ended without a result, because the optional is dereferenced
    // below.
    ASSERT_TRUE(last->has_value());
    EXPECT_EQ(requests, 3);
    EXPECT_EQ((*last)->completed(), 3);
    const auto summary = CoilBatchRunner::labelSummary(**last);
    EXPECT_EQ(summary.title, QStringLiteral("Cancelled"));
    EXPECT_EQ(summary.text, QStringLiteral("Cancelled. 3 of %1 scanned.").arg(total));
  }
}

TEST_F(CoilBatchTest, LabelReadingsWriteDuplicatesAndTheJobsDefault) {
  const coil::Job job = makeJob(coil::JobMode::data, coil::ProductType::other, QStringLiteral("CRGO"));
  // Has a photo, but of the general kind, which the label run does not read: the coil fails
  // without a request.
  const coil::Coil onlyGeneral = pendingCoil(job.id, coil::CoilPhotoType::general);
  const coil::Coil existing = coils.createCoil(job.id, QStringLiteral("AB-1"));
  const coil::Coil duplicate = pendingCoil(job.id);
  const coil::Coil unreadable = pendingCoil(job.id, coil::CoilPhotoType::label, QStringLiteral("KEEP-9"));
  coil::CoilFields masses;
  masses.barcode = QStringLiteral("KEEP-9");
  // Stored before the run, so that the check at the end can tell whether a failed reading
  // overwrites what was there.
  masses.netMassKg = 1234.5;
  masses.captureStatus = CaptureStatus::pending;
  coils.updateCoilFields(unreadable.id, masses);
  const QString unreadableName = QStringLiteral("c%1").arg(unreadable.sequenceNum);
  CoilBatchRunner runner = makeRunner(reader([unreadableName](QString path) {
    if (QFileInfo(path).baseName() == unreadableName)
      return OcrResult::failure(QStringLiteral("unreadable"), QStringLiteral("blurred"));
    // Differs from the stored AB-1 in case and in outer blanks. It must still match as a
    // duplicate, and is stored trimmed but in its own case, as "ab-1".
    return label(QStringLiteral(" ab-1 "));
  }));
  BatchProgressNotifier progress(BatchProgress::start(3));
  const BatchProgress last =
      awaitTask(runner.runLabels(job, {onlyGeneral.id, duplicate.id, unreadable.id}, progress)).progress;
  EXPECT_EQ(requests, 2) << "the coil without a label photo is not read";
  // The duplicate counts as succeeded, because its label was read. The two failures are the coil
  // without a label photo and the unreadable one.
  EXPECT_EQ(last.succeeded(), 1);
  EXPECT_EQ(last.failed(), 2);
  EXPECT_EQ(coils.getCoilById(onlyGeneral.id)->captureStatus, CaptureStatus::failed);
  const coil::Coil dup = *coils.getCoilById(duplicate.id);
  EXPECT_EQ(dup.captureStatus, CaptureStatus::duplicate);
  EXPECT_EQ(dup.barcode, QStringLiteral("ab-1"));
  const coil::Coil failed = *coils.getCoilById(unreadable.id);
  EXPECT_EQ(failed.captureStatus, CaptureStatus::failed);
  // A failed reading still fills in the job's default product, while the barcode and the mass
  // already there stay.
  EXPECT_EQ(failed.productType, coil::ProductType::other);
  EXPECT_EQ(failed.productTypeOther, QStringLiteral("CRGO"));
  EXPECT_EQ(failed.barcode, QStringLiteral("KEEP-9"));
  EXPECT_EQ(failed.netMassKg, 1234.5);
  // The coil that held the barcode first keeps its status; only the newcomer is marked.
  EXPECT_EQ(coils.getCoilById(existing.id)->captureStatus, CaptureStatus::manual);
  EXPECT_EQ(CoilBatchRunner::labelSummary(last).text, QStringLiteral("Scanned 3 coils: 1 succeeded, 2 failed."));
}

TEST_F(CoilBatchTest, BarcodeDetectionThroughTheGateWithItsFallbackAndDuplicates) {
  const coil::Job job = makeJob(coil::JobMode::barcode);
  // Has no photo at all, so there is nothing to scan.
  const coil::Coil noPhoto = coils.createCoil(job.id);
  coils.updateCaptureStatus(noPhoto.id, CaptureStatus::pending);
  const coil::Coil scanned = pendingCoil(job.id);
  const coil::Coil shared = pendingCoil(job.id);
  const coil::Coil blanks = pendingCoil(job.id);
  const coil::Coil fromReader = pendingCoil(job.id);
  coils.createCoil(job.id, QStringLiteral("DUP-7"));
  scanner->answers.insert(QStringLiteral("c%1").arg(scanned.sequenceNum), QStringLiteral("BC-100"));
  scanner->answers.insert(QStringLiteral("c%1").arg(shared.sequenceNum), QStringLiteral("dup-7 "));
  // A code of blanks only must not count as a barcode. The reader has no label for this coil
  // either, so it ends failed.
  scanner->answers.insert(QStringLiteral("c%1").arg(blanks.sequenceNum), QStringLiteral("   "));
  const QString readerName = QStringLiteral("c%1").arg(fromReader.sequenceNum);
  // The reader is the fallback for a photo in which the scanner finds nothing. It knows one coil,
  // the one without a scanner answer.
  CoilBatchRunner runner = makeRunner(reader([readerName](QString path) {
    if (QFileInfo(path).baseName() == readerName) return label(QStringLiteral(" RD-5 "));
    return OcrResult::failure(QStringLiteral("no label"), QStringLiteral("nothing read"));
  }));
  const QList<long long> ids{noPhoto.id, scanned.id, shared.id, blanks.id, fromReader.id};
  BatchProgressNotifier progress(BatchProgress::start(5));
  const BatchProgress last = awaitTask(runner.runBarcodes(job, ids, progress));
  // Coils run in parallel, but the scanner is entered by one at a time.
  EXPECT_EQ(scanner->most, 1) << "analyses never overlap";
  // Five coils less the one without a photo.
  EXPECT_EQ(scanner->calls, 4);
  // A duplicate counts as detected: BC-100, dup-7 and RD-5 make three. The coil without a photo
  // and the one with blanks make the two failures.
  EXPECT_EQ(last.succeeded(), 3);
  EXPECT_EQ(last.failed(), 2);
  // Counted as failed in the progress, but its stored status stays pending. The label run differs
  // here: it marks a coil without a label photo as failed.
  EXPECT_EQ(coils.getCoilById(noPhoto.id)->captureStatus, CaptureStatus::pending);
  EXPECT_EQ(coils.getCoilById(scanned.id)->barcode, QStringLiteral("BC-100"));
  EXPECT_EQ(coils.getCoilById(scanned.id)->captureStatus, CaptureStatus::success);
  EXPECT_EQ(coils.getCoilById(shared.id)->captureStatus, CaptureStatus::duplicate);
  EXPECT_EQ(coils.getCoilById(blanks.id)->barcode, std::nullopt);
  EXPECT_EQ(coils.getCoilById(blanks.id)->captureStatus, CaptureStatus::failed);
  EXPECT_EQ(coils.getCoilById(fromReader.id)->barcode, QStringLiteral("RD-5"));
  EXPECT_EQ(CoilBatchRunner::barcodeSummary(last).text,
            QStringLiteral("Detected 3 of 5 barcodes. 2 need manual entry via Edit Coil."));
}

TEST_F(CoilBatchTest, ACoilPastItsTimeCountsFailedOnceAndWritesNothingLater) {
  const coil::Job job = makeJob(coil::JobMode::barcode);
  const coil::Coil slow = pendingCoil(job.id);
  scanner->answers.insert(QStringLiteral("c%1").arg(slow.sequenceNum), QStringLiteral("LATE-1"));
  // Six times the 50 ms limit given to the runner below, so the time runs out while the analysis
  // is still going.
  scanner->delay = 300ms;
  CoilBatchRunner runner = makeRunner(reader([](QString) { return label(QString()); }), 50ms);
  BatchProgressNotifier progress(BatchProgress::start(1));
  int publications = 0;
  QObject::connect(&progress, &BatchProgressNotifier::changed, [&](const BatchProgress&) { ++publications; });
  const BatchProgress last = awaitTask(runner.runBarcodes(job, {slow.id}, progress));
  EXPECT_EQ(last.failed(), 1);
  EXPECT_EQ(last.completed(), 1);
  // The analysis is not cut off by the limit. The test waits for it to end and then 50 ms more, so
  // that a late write or a second publication would have happened before the checks.
  waitUntil([&] { return scanner->running == 0; });
  QTest::qWait(50);
  EXPECT_EQ(publications, 1);
  EXPECT_EQ(coils.getCoilById(slow.id)->barcode, std::nullopt);
  // Running out of time writes nothing to the coil, so it is still pending although the run
  // counted it as failed.
  EXPECT_EQ(coils.getCoilById(slow.id)->captureStatus, CaptureStatus::pending);
  EXPECT_EQ(CoilBatchRunner::barcodeSummary(last).title, QStringLiteral("No barcodes detected"));
}

TEST_F(CoilBatchTest, EverySummaryForItsCase) {
  // One set of counts with the expected texts of both summaries. After a cancel the two differ:
  // with 2 completed and 1 succeeded of 5, the label text gives the 2 scanned and the barcode text
  // the 1 detected.
  struct Case {
    int completed, succeeded, failed, total;
    bool cancel;
    QString labelTitle, labelText, barcodeTitle, barcodeText;
  };
  const Case cases[] = {
      {2, 1, 1, 5, true, "Cancelled", "Cancelled. 2 of 5 scanned.", "Cancelled",
       "Cancelled. 1 of 5 barcodes detected."},
      {4, 3, 1, 4, false, "Scan complete", "Scanned 4 coils: 3 succeeded, 1 failed.", "Detection complete",
       "Detected 3 of 4 barcodes. 1 need manual entry via Edit Coil."},
      {2, 0, 2, 2, false, "Scan complete", "Scanned 2 coils: 0 succeeded, 2 failed.", "No barcodes detected",
       "Could not detect a barcode in any of the 2 photos. Use Edit Coil to enter barcodes manually."},
      {1, 1, 0, 1, false, "Scan complete", "Coil scanned successfully.", "Detection complete", "Barcode detected."},
      {6, 6, 0, 6, false, "Scan complete", "All 6 coils scanned successfully.", "Detection complete",
       "Detected barcodes for all 6 coils."},
  };
  for (const Case& c : cases) {
    const BatchProgress p = BatchProgress::start(c.total).copyWith(
        {.completed = c.completed, .succeeded = c.succeeded, .failed = c.failed, .cancelRequested = c.cancel});
    EXPECT_EQ(CoilBatchRunner::labelSummary(p).title, c.labelTitle);
    EXPECT_EQ(CoilBatchRunner::labelSummary(p).text, c.labelText);
    EXPECT_EQ(CoilBatchRunner::barcodeSummary(p).title, c.barcodeTitle);
    EXPECT_EQ(CoilBatchRunner::barcodeSummary(p).text, c.barcodeText);
  }

  // Masses the labels gave that no coil can have were left out: never "all
  // scanned successfully", and the coils are named.
  const BatchProgress all3 = BatchProgress::start(3).copyWith({.completed = 3, .succeeded = 3});
  // The list holds the coils' sequence numbers, as shown to the user, not their database ids.
  EXPECT_EQ(CoilBatchRunner::labelSummary(all3, {2}).text,
            "All 3 coils scanned. The label of Coil 2 gave a mass no coil can have; it was left out.");
  const BatchProgress some = BatchProgress::start(9).copyWith({.completed = 9, .succeeded = 8, .failed = 1});
  // At most five coils are named and the rest are counted: of these six, coil 9 becomes "and 1
  // more".
  EXPECT_EQ(CoilBatchRunner::labelSummary(some, {1, 2, 3, 5, 8, 9}).text,
            "Scanned 9 coils: 8 succeeded, 1 failed. The labels of 6 coils gave masses no coil can have; they were "
            "left out: Coil 1, Coil 2, Coil 3, Coil 5, Coil 8 and 1 more.");
}

TEST_F(CoilBatchTest, ProcessLabelsFromTheListEndsInTheSummaryAndFreshChips) {
  const coil::Job job = makeJob();
  const coil::Coil first = pendingCoil(job.id);
  pendingCoil(job.id);
  // Slow enough for the progress dialog to be seen at "Coil 0 of 2" before the first reading ends.
  readDelay = 100ms;
  RouteTable table = pagesTable({QStringLiteral("/")});
  // The table builds the screen when the route is opened, so the runner is made there too. The
  // screen shares ownership of it.
  table.add(routes::kCoilList, [this](const RouteContext&) {
    auto runner = std::make_shared<CoilBatchRunner>(
        makeRunner(reader([](QString path) { return label(QFileInfo(path).baseName()); })));
    return new coil::CoilListScreen(new coil::CoilListController(*database, storage, [] { return true; }), runner);
  });
  useRoutes(std::move(table));
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(job));
  processEvents();
  QTest::mouseClick(find<QPushButton>("processLabelsButton"), Qt::LeftButton);
  processEvents();
  auto* progressDialog = topDialog<BatchProgressDialog>(nav());
  ASSERT_TRUE(progressDialog);
  EXPECT_EQ(progressDialog->progressLabel()->text(), QStringLiteral("Coil 0 of 2"));
  // The user cannot dismiss the dialog while the run goes on.
  EXPECT_FALSE(progressDialog->isDismissible());
  // The progress dialog gives way to the summary by itself, so the test waits for the top dialog
  // to be the one named okDialog.
  waitUntil([&] {
    auto* top = topDialog<KitDialog>(nav());
    return top && top->objectName() == QStringLiteral("okDialog");
  });
  auto* summary = topDialog<KitDialog>(nav());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Scan complete"));
  EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
            QStringLiteral("All 2 coils scanned successfully."));
  // The list was loaded again before the summary: no chip is left.
  int shownChips = 0;
  for (QLabel* chip : find<QWidget>("coilRowsWidget")->findChildren<QLabel*>(QStringLiteral("captureChipLabel")))
    if (!chip->parentWidget()->isHidden()) ++shownChips;
  EXPECT_EQ(shownChips, 0);
  EXPECT_EQ(coils.getCoilById(first.id)->captureStatus, CaptureStatus::success);
  QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  processEvents();
  // No pending coil is left, so there is nothing more to process.
  EXPECT_FALSE(find<QPushButton>("processLabelsButton")->isEnabled());
}

// The label run against the extraction server double over real HTTP, each
// reading held back a while: never more than three requests outstanding.
class CoilBatchOverHttpTest : public ExtractionTest {
 protected:
  CoilBatchOverHttpTest() {
    // Runs after the member initialisers below, so the client and the runner already exist when
    // the address is stored. No request is made before this point.
    platform<PreferencesStore>().setString(QStringLiteral("extraction_base_url"), extraction.baseUrl());
  }
  std::unique_ptr<AppDatabase> database = openCoilDatabase(env.scratchDir() + QStringLiteral("/coil.db"));
  JobIdentity identity{[] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                       [] { return std::optional<long long>(7); }};
  VesselDetailsRepository particulars{*database};
  PhotoStorageService storage;
  // The order of declaration matters from here back: jobs is built on database, identity and
  // particulars, which must already be constructed.
  coil::JobRepository jobs{*database, identity, particulars};
  coil::CoilRepository coils{*database, storage};
  // The label reader on the signed-in account's token, and the runner that
  // reads through it.
  const CloudOcrClient client{ocrOptions()};
  CoilBatchRunner runner{*database, storage, runnerOptions()};

  CloudOcrClient::Options ocrOptions() {
    CloudOcrClient::Options options;
    // Asks for the token when the client needs one instead of copying it once, so a token
    // refreshed during a run is picked up.
    options.tokenProvider = [this]() { return auth->token(); };
    options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
    return options;
  }
  CoilBatchRunner::Options runnerOptions() {
    CoilBatchRunner::Options options;
    // Captures only this and reaches client at the time of the call. The client is declared before
    // the runner and so outlives it.
    options.extract = [this](QString path) { return client.extract(std::move(path)); };
    return options;
  }

  // A data job of the name, dated 1 May 2024.
  coil::Job dataJob(const QString& name) {
    coil::JobFields fields;
    fields.name = name;
    fields.date = QDate(2024, 5, 1);
    return jobs.createJob(fields, coil::JobMode::data, VesselDetails(0));
  }

  // `count` coils of the job waiting to be read, each with a label photo
  // written as "<stem><n>.jpg"; their ids.
  QList<long long> pendingCoilsWithLabels(const coil::Job& job, int count, const QString& stem) {
    QList<long long> ids;
    for (int i = 0; i < count; ++i) {
      const coil::Coil made = coils.createCoil(job.id);
      coils.updateCaptureStatus(made.id, CaptureStatus::pending);
      const QString relative = QStringLiteral("photos/%1/coils/%2/label.jpg").arg(job.id).arg(made.id);
      // QFile::copy does not create folders, so the coil's folder has to exist first.
      QDir().mkpath(QFileInfo(env.path(relative)).absolutePath());
      QFile::copy(writePhoto(QStringLiteral("%1%2.jpg").arg(stem).arg(i), QSize(400, 300)), env.path(relative));
      coils.addPhoto(made.id, relative, coil::CoilPhotoType::label);
      ids << made.id;
    }
    return ids;
  }
};

TEST_F(CoilBatchOverHttpTest, SevenLabelsAreReadThreeAtATime) {
  const coil::Job job = dataJob(QStringLiteral("Berth 7"));
  const QList<long long> ids = pendingCoilsWithLabels(job, 7, QStringLiteral("label"));
  // Every coil gets the same code. The first one to be written keeps CL-9, and those after it
  // become duplicates, which still count as succeeded.
  HttpResponseScript reply = HttpResponseScript::json(
      200, R"({"success":true,"extracted":{"coil_id":"CL-9","net_mass_kg":950,"product_type":"CR"}})");
  // Holds each reply back for 120 ms so that requests overlap and a breach of the limit could
  // show.
  reply.delayBeforeHeadersMs = 120;
  extraction.script(ExtractionServerDouble::kLabelPath, reply, 7);

  BatchProgressNotifier progress(BatchProgress::start(7));
  size_t mostOutstanding = 0;
  QObject::connect(&progress, &BatchProgressNotifier::changed, [&](const BatchProgress& p) {
    // The coil just published is already in completed but was outstanding until now, hence the +
    // 1. With three requests received and one completed this gives 3 + 1 - 1 = 3; at the last
    // publication it gives 7 + 1 - 7 = 1.
    mostOutstanding = std::max(
        mostOutstanding, extraction.count(ExtractionServerDouble::kLabelPath) + 1 - static_cast<size_t>(p.completed()));
  });
  const BatchProgress last = awaitTask(runner.runLabels(job, ids, progress)).progress;
  EXPECT_EQ(last.completed(), 7);
  EXPECT_EQ(last.succeeded(), 7);
  EXPECT_EQ(extraction.count(ExtractionServerDouble::kLabelPath), 7u);
  // An upper bound, not an equality: the value is sampled only at publications, so the real peak
  // may fall between two of them.
  EXPECT_LE(mostOutstanding, 3u);
  EXPECT_EQ(coils.getCoilById(ids.first())->barcode, QStringLiteral("CL-9"));
  EXPECT_EQ(coils.getCoilById(ids.last())->captureStatus, CaptureStatus::duplicate);
}

TEST_F(CoilBatchOverHttpTest, AHostileReadingIsCleanedAndAnImpossibleMassNeverStored) {
  const coil::Job job = dataJob(QStringLiteral("Berth 9"));
  const QList<long long> ids = pendingCoilsWithLabels(job, 2, QStringLiteral("hostile"));
  const std::string manufacturer(20000, 'M');
  // All nine keys read, the masses impossible: the first coil 1e308 kg net,
  // the second a negative gross mass.
  const std::string rest = R"(,"product_type":"CR","manufacturer":")" + manufacturer +
                           R"(","specification":"S\u0007235","size_mm":"2 x 1250","coating_code":"AZ",)"
                           R"("heat_number":"\u202eH-88"})";
  extraction.scriptExtracted(ExtractionServerDouble::kLabelPath,
                             R"({"coil_id":"CL\u0001-1\u202e","net_mass_kg":1e308,"gross_mass_kg":21000)" + rest);
  // Here the net mass is plausible and the gross mass negative, so the two replies cover both
  // fields and both ends of the range.
  extraction.scriptExtracted(ExtractionServerDouble::kLabelPath,
                             R"({"coil_id":"CL-2","net_mass_kg":20500,"gross_mass_kg":-3)" + rest);

  const LogCapture log;
  // One at a time, so the scripted replies meet their coils in order; each
  // run's summary names the coil whose mass was left out.
  for (const long long id : ids) {
    // A fresh notifier for each run, since each run handles one coil and counts from zero.
    BatchProgressNotifier one(BatchProgress::start(1));
    const coil::LabelRunResult result = awaitTask(runner.runLabels(job, {id}, one));
    // The reading counts as succeeded although one mass was dropped; the loss shows in
    // massesLeftOut and in the coil's partial status.
    EXPECT_EQ(result.progress.succeeded(), 1);
    const int number = coils.getCoilById(id)->sequenceNum;
    EXPECT_EQ(result.massesLeftOut, QList<int>{number});
    EXPECT_EQ(CoilBatchRunner::labelSummary(result.progress, result.massesLeftOut).text,
              QStringLiteral("Coil scanned. The label of Coil %1 gave a mass no coil can have; it was left out.")
                  .arg(number));
  }

  const coil::Coil first = *coils.getCoilById(ids[0]);
  EXPECT_EQ(first.barcode, QStringLiteral("CL-1"));
  EXPECT_EQ(first.netMassKg, std::nullopt);  // never stored, never summed
  // Only the impossible mass is dropped; the other one from the same label is stored.
  EXPECT_EQ(first.grossMassKg, 21000.0);
  EXPECT_EQ(first.captureStatus, CaptureStatus::partial);
  // The 20000 characters read are cut to 120.
  EXPECT_EQ(first.manufacturer->size(), 120);
  // The label text had a control character between "S" and "235"; it is removed and the parts join
  // up. The heat number loses its leading direction mark in the same way.
  EXPECT_EQ(first.specification, QStringLiteral("S235"));
  EXPECT_EQ(first.heatNumber, QStringLiteral("H-88"));
  const coil::Coil second = *coils.getCoilById(ids[1]);
  EXPECT_EQ(second.netMassKg, 20500.0);
  EXPECT_EQ(second.grossMassKg, std::nullopt);
  EXPECT_EQ(second.captureStatus, CaptureStatus::partial);
  // The log line names the coil by its database id, whereas the summary uses the sequence number.
  EXPECT_TRUE(log.contains(
      QStringLiteral("[BATCH] coil=%1 netMassKg 1e+308 kg is not a coil's mass — not stored").arg(ids[0])));
}

}  // namespace
}  // namespace tw::test
