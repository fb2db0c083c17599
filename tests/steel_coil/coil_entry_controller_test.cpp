// The barcode coil entry on a real database with the fake camera behind its
// live scanner: committing barcodes (bursts, blanks, duplicates), the save
// checks and the capture status each save writes, the reminder count, the
// next coil, photos, discarding, and a save that fails.

#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "coil_test_support.h"
#include "core/barcodes/live_barcode_scanner.h"
#include "core/logging/crash_logger.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "photos/photo_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::coil;

// Tests steer the controller through the answer members and read what it did from the recorded
// ones. GoogleTest builds a new fixture for each test, but within a test the records add up over
// all controllers opened, so closes and asked are running totals.
class CoilEntryControllerTest : public CoilDatabaseTest {
 protected:
  // Without a type the job gives new coils no default, and a save then fails until the test
  // chooses one. With a type, a committed barcode is enough to save.
  Job makeJob(std::optional<ProductType> type = std::nullopt, QString other = {}) {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = type;
    fields.defaultProductTypeOther = other;
    return jobs.createJob(fields, JobMode::barcode, VesselDetails(0));
  }

  // A controller over job (and coilId for edit mode) with scripted prompts.
  std::unique_ptr<CoilEntryController> open(const Job& j, std::optional<long long> coilId = std::nullopt) {
    // The controller takes its input as a map. Leaving out coilId starts a new coil, and including
    // it opens that coil for editing.
    QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(j)}};
    if (coilId) arguments.insert(QStringLiteral("coilId"), *coilId);
    // The controller receives a factory instead of a scanner because it needs a fresh one for each
    // next coil. It passes the parent that will own the scanner.
    auto controller = std::make_unique<CoilEntryController>(arguments, coils, logger, [this](QObject* parent) {
      return new LiveBarcodeScanner(env.platform().camera, {}, parent);
    });
    CoilEntryPrompts prompts;
    // The prompts read the fixture's members when they are asked, not when they are set up, so a
    // test can change an answer after open() has returned.
    prompts.askDuplicate = [this](Coil existing) -> QCoro::Task<std::optional<CoilDuplicateChoice>> {
      asked << existing.sequenceNum;
      co_return duplicateAnswer;
    };
    prompts.confirmDeletePhoto = [this]() -> QCoro::Task<bool> { co_return deleteAnswer; };
    prompts.reminder = [this](int count) -> QCoro::Task<> {
      events << QStringLiteral("reminder %1").arg(count);
      co_return;
    };
    // Writes real JPEG files, so tests can check that they exist and disappear. The counter runs
    // on across calls, which keeps file names from repeating, and the returned paths stay relative
    // to the storage that env.path resolves.
    prompts.capturePhotos = [this](QString folder) -> QCoro::Task<QStringList> {
      QStringList stored;
      for (int i = 0; i < photosToTake; ++i) {
        const QString path = folder + QStringLiteral("/shot_%1.jpg").arg(++shots);
        writeJpeg(env.path(path), QSize(40, 30));
        stored << path;
      }
      co_return stored;
    };
    controller->setPrompts(prompts);
    // The signals are connected and the prompts set before load(), so that nothing emitted while
    // loading is missed.
    QObject::connect(controller.get(), &CoilEntryController::notice,
                     [this](const QString& text) { events << QStringLiteral("notice ") + text; });
    QObject::connect(controller.get(), &CoilEntryController::closeRequested, [this]() { ++closes; });
    QObject::connect(controller.get(), &CoilEntryController::openExistingRequested,
                     [this](long long id) { openedExisting = id; });
    controller->load();
    return controller;
  }

  // Leaves out the reminders, which are kept in the same list so that their order relative to the
  // notices can be checked.
  QStringList noticesShown() const { return events.filter(QStringLiteral("notice ")); }

  CoilRepository coils{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  // No value stands for a dialog that was dismissed without choosing.
  std::optional<CoilDuplicateChoice> duplicateAnswer;
  bool deleteAnswer = true;
  int photosToTake = 2;
  int shots = 0;
  // Sequence numbers of the existing coils named in the duplicate prompt, not their database ids.
  QList<long long> asked;
  // Notices and reminders in the order they came, each with its kind as prefix.
  QStringList events;
  int closes = 0;
  std::optional<long long> openedExisting;
};

TEST_F(CoilEntryControllerTest, ABurstOfDetectionsCreatesOneCoilAndTheScannerGoes) {
  const Job job = makeJob();
  auto c = open(job);
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · New Coil"));
  ASSERT_TRUE(c->scanner());
  // Becomes null when the scanner object is destroyed, which the end of the test waits for.
  QPointer<LiveBarcodeScanner> scanner = c->scanner();
  std::vector<QCoro::Task<>> burst;
  // All four commits are called before the first is awaited, as when a camera reports the same
  // code in several frames. Only one of them may create a coil, and the others must not raise the
  // duplicate question.
  for (int i = 0; i < 4; ++i) burst.push_back(c->commitBarcode(QStringLiteral("COIL-1")));
  for (auto& task : burst) awaitTask(std::move(task));
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 1);
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · Coil 1"));
  EXPECT_TRUE(c->isBarcodeLocked());
  EXPECT_TRUE(c->hasChanges());
  EXPECT_TRUE(c->canAddPhoto());
  // The controller lets go of the scanner at once, while the object itself may be destroyed a
  // little later, hence the wait.
  EXPECT_EQ(c->scanner(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return scanner.isNull(); }));
}

TEST_F(CoilEntryControllerTest, TypedValuesAreTrimmedAndBlanksIgnored) {
  const Job job = makeJob();
  auto c = open(job);
  // Three spaces trim to nothing, which must neither create a coil nor count as a change.
  awaitTask(c->commitBarcode(QStringLiteral("   ")));
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
  EXPECT_FALSE(c->hasChanges());
  awaitTask(c->commitBarcode(QStringLiteral("  AB-77 ")));
  const auto list = coils.listCoilsForJob(job.id);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.front().first.barcode, QStringLiteral("AB-77"));
  // The field shows the trimmed value as well, so it agrees with what was stored.
  EXPECT_EQ(c->barcodeText(), QStringLiteral("AB-77"));
}

TEST_F(CoilEntryControllerTest, DuplicateBarcodeAnswers) {
  const Job job = makeJob();
  // These take sequence numbers 1 to 3, so DUP-4 becomes coil 4 and an added duplicate coil 5.
  for (int i = 1; i <= 3; ++i) coils.createCoil(job.id, QStringLiteral("X-%1").arg(i));
  const Coil fourth = coils.createCoil(job.id, QStringLiteral("DUP-4"));

  {  // Cancel: the field empties, nothing is created, the scanner stays.
    duplicateAnswer = CoilDuplicateChoice::cancel;
    auto c = open(job);
    c->setBarcodeText(QStringLiteral("dup-4"));
    // Lower case and outer spaces still find DUP-4, because the comparison ignores both.
    awaitTask(c->commitBarcode(QStringLiteral(" dup-4 ")));
    EXPECT_EQ(asked, QList<long long>{4});
    EXPECT_EQ(c->barcodeText(), QString());
    EXPECT_TRUE(c->scanner());
    // The commit must end even when cancelled, or no further barcode could be entered.
    EXPECT_FALSE(c->isCommitting());
    EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 4);
  }
  {  // Dismissed: the same as cancel.
    duplicateAnswer.reset();
    auto c = open(job);
    awaitTask(c->commitBarcode(QStringLiteral("DUP-4")));
    EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 4);
  }
  {  // View existing: asks to open coil 4, creates nothing.
    duplicateAnswer = CoilDuplicateChoice::viewExisting;
    auto c = open(job);
    awaitTask(c->commitBarcode(QStringLiteral("DUP-4")));
    // The signal carries the database id, whereas the prompt above was checked by sequence number.
    EXPECT_EQ(openedExisting, fourth.id);
    EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 4);
  }
  {  // Add anyway: a coil with the same barcode, status manual.
    duplicateAnswer = CoilDuplicateChoice::addAnyway;
    auto c = open(job);
    awaitTask(c->commitBarcode(QStringLiteral("dup-4")));
    ASSERT_TRUE(c->coilId());
    const Coil added = *coils.getCoilById(*c->coilId());
    // Stored as typed. The comparison ignores case, but the value isn't changed to match the
    // existing coil.
    EXPECT_EQ(added.barcode, QStringLiteral("dup-4"));
    EXPECT_EQ(added.sequenceNum, 5);
    // The job has no default type, so the save would be refused without this.
    c->chooseProductType(ProductType::hr);
    awaitTask(c->saveAndExit());
    EXPECT_EQ(coils.getCoilById(added.id)->captureStatus, CaptureStatus::manual);

    // Saved again in edit mode while coil 4 still carries it: duplicate.
    auto edit = open(job, added.id);
    // The note names the other coil by its sequence number.
    EXPECT_EQ(edit->duplicateNote(), QStringLiteral("This barcode is also on Coil 4"));
    EXPECT_TRUE(edit->isBarcodeLocked());  // a manual coil with a barcode
    // An edit save works out the status again. As coil 4 still has the barcode, duplicate replaces
    // manual, which would stay if the barcode were unique.
    awaitTask(edit->save());
    EXPECT_EQ(coils.getCoilById(added.id)->captureStatus, CaptureStatus::duplicate);
  }
}

TEST_F(CoilEntryControllerTest, SaveChecksStoreNothing) {
  const Job job = makeJob();
  auto c = open(job);
  // No coil exists before a barcode is committed, so the save stops at its first check with a
  // notice. The later checks set field errors instead.
  awaitTask(c->saveAndScanNext());
  EXPECT_EQ(noticesShown(), QStringList{QStringLiteral("notice Scan or enter a barcode first")});

  awaitTask(c->commitBarcode(QStringLiteral("C-1")));
  awaitTask(c->saveAndExit());
  EXPECT_EQ(c->productTypeError(), QStringLiteral("Select a product type"));
  EXPECT_EQ(closes, 0);
  // Choosing a type clears its error at once, without waiting for another save.
  c->chooseProductType(ProductType::other);
  EXPECT_EQ(c->productTypeError(), std::nullopt);
  // Spaces alone don't count as a specified type.
  c->setProductOtherText(QStringLiteral("  "));
  awaitTask(c->saveAndExit());
  EXPECT_EQ(c->productOtherError(), QStringLiteral("Specify product type"));
  EXPECT_EQ(closes, 0);
  // The coil has been stored since the commit, so this shows that the refused saves left its row
  // untouched, although other was already chosen on the screen.
  EXPECT_EQ(coils.getCoilById(*c->coilId())->productType, std::nullopt);
  c->setProductOtherText(QStringLiteral("ALU"));
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(coils.getCoilById(*c->coilId())->productTypeOther, QStringLiteral("ALU"));
}

// One edit save: the status and barcode the coil starts with, the barcode in the field when
// saving, whether another coil of the job has that barcode, and the status that must be written.
struct EditStatusCase {
  const char* name;
  CaptureStatus loaded;
  const char* storedBarcode;
  const char* typedBarcode;
  bool otherCoilShares;
  CaptureStatus expected;
};

class CoilEntryEditStatusTest : public CoilEntryControllerTest, public ::testing::WithParamInterface<EditStatusCase> {};

TEST_P(CoilEntryEditStatusTest, EditSaveWritesTheStatus) {
  const EditStatusCase& t = GetParam();
  const Job job = makeJob(ProductType::cr);
  // The other coil gets the typed barcode in lower case, so the shared case also shows that the
  // status check ignores case.
  if (t.otherCoilShares) coils.createCoil(job.id, QString::fromUtf8(t.typedBarcode).toLower());
  const Coil coil = coils.createCoil(job.id, QString::fromUtf8(t.storedBarcode), ProductType::cr);
  // Sets the starting status directly. It must happen before open(), which loads the coil.
  coils.updateCaptureStatus(coil.id, t.loaded);
  auto c = open(job, coil.id);
  c->setBarcodeText(QString::fromUtf8(t.typedBarcode));
  awaitTask(c->save());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(coils.getCoilById(coil.id)->captureStatus, t.expected);
}

// An empty barcode gives pending and a shared one duplicate. With a unique barcode, failed and
// duplicate turn into success, while partial and manual stay. For example, a duplicate coil
// changed from D-1 to D-2 is saved as success. The last argument names each test after its case,
// so the names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CoilEntryEditStatusTest,
    ::testing::Values(
        EditStatusCase{"failedUnique", CaptureStatus::failed, "F-1", "F-1", false, CaptureStatus::success},
        EditStatusCase{"failedEmptied", CaptureStatus::failed, "F-1", "  ", false, CaptureStatus::pending},
        EditStatusCase{"shared", CaptureStatus::success, "S-1", "S-1", true, CaptureStatus::duplicate},
        EditStatusCase{"partialKept", CaptureStatus::partial, "P-1", "P-1", false, CaptureStatus::partial},
        EditStatusCase{"manualKept", CaptureStatus::manual, "M-1", "M-1", false, CaptureStatus::manual},
        EditStatusCase{"duplicateNowUnique", CaptureStatus::duplicate, "D-1", "D-2", false, CaptureStatus::success}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoilEntryControllerTest, TenthSaveShowsTheReminderBeforeTheNextCoilNoticeAndTypesStick) {
  const Job job = makeJob(ProductType::other, QStringLiteral("ALU"));
  auto c = open(job);
  EXPECT_EQ(c->productType(), ProductType::other);
  EXPECT_EQ(c->productOtherText(), QStringLiteral("ALU"));
  // The generation goes up with each new scanner, so the difference at the end counts the
  // replacements.
  const int firstScanner = c->scannerGeneration();
  for (int i = 1; i <= 10; ++i) {
    awaitTask(c->commitBarcode(QStringLiteral("N-%1").arg(i)));
    // The third coil departs from the job's default of other with ALU, to show which values carry
    // over to the fourth.
    if (i == 3) {
      c->chooseProductType(ProductType::hr);
      c->chooseSilverNitrate(SilverNitrateResult::positive);
      c->setNotesText(QStringLiteral("dented"));
    }
    awaitTask(c->saveAndScanNext());
    if (i == 3) {
      // The next coil starts with the type just used, and nothing else.
      EXPECT_EQ(c->productType(), ProductType::hr);
      EXPECT_EQ(c->productOtherText(), QString());
      EXPECT_EQ(c->silverNitrate(), SilverNitrateResult::notTested);
      EXPECT_EQ(c->notesText(), QString());
    }
  }
  EXPECT_EQ(c->saveCount(), 10);
  EXPECT_FALSE(c->coilId());
  EXPECT_FALSE(c->hasChanges());
  EXPECT_FALSE(c->isSaving());
  EXPECT_TRUE(c->scanner());
  // Each of the ten saves brought exactly one new scanner, ready for the next coil.
  EXPECT_EQ(c->scannerGeneration(), firstScanner + 10);
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · New Coil"));
  ASSERT_GE(events.size(), 2);
  // Only the last two events matter here: the reminder has to come before the notice that the next
  // coil can start.
  EXPECT_EQ(events.mid(events.size() - 2),
            (QStringList{QStringLiteral("reminder 10"), QStringLiteral("notice Saved. Ready for next coil.")}));
  // Coils 1 and 2 were saved as other, so finding hr at the front shows a coil saved after the
  // change.
  EXPECT_EQ(coils.getCoilById(coils.listCoilsForJob(job.id).front().first.id)->productType, ProductType::hr);
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 10);
}

TEST_F(CoilEntryControllerTest, DiscardDeletesTheNewCoilAndItsPhotos) {
  const Job job = makeJob(ProductType::cr);
  auto c = open(job);
  EXPECT_EQ(c->discardText(), QStringLiteral("This will delete the coil you just started."));
  EXPECT_EQ(c->photosPlaceholder(), QStringLiteral("Commit a barcode first to enable photos"));
  // The photo folder contains the coil's id, so there is nowhere to put photos until the commit
  // has created the coil.
  awaitTask(c->commitBarcode(QStringLiteral("D-1")));
  EXPECT_EQ(c->photosPlaceholder(), QStringLiteral("No photos yet — tap Add to capture"));
  awaitTask(c->addPhotos());
  ASSERT_EQ(c->photos().size(), 2);
  // The path is taken before discarding, while the controller still lists the photo.
  const QString file = env.path(c->photos().front().filepath);
  EXPECT_TRUE(
      c->photos().front().filepath.startsWith(QStringLiteral("photos/%1/coils/%2/").arg(job.id).arg(*c->coilId())));
  EXPECT_TRUE(QFile::exists(file));
  // Discarding a new coil removes its row and the photo files on disk, not just the unsaved
  // fields.
  awaitTask(c->discard());
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(CoilEntryControllerTest, EditModePhotoChangesStayWhenDiscarded) {
  const Job job = makeJob(ProductType::cr);
  const Coil coil = coils.createCoil(job.id, QStringLiteral("E-1"), ProductType::cr);
  // Only rows are added here and no files are written, so removing b.jpg also has to cope with a
  // file that isn't there.
  const CoilPhoto kept = coils.addPhoto(coil.id, QStringLiteral("photos/1/coils/1/a.jpg"), CoilPhotoType::general);
  const CoilPhoto gone = coils.addPhoto(coil.id, QStringLiteral("photos/1/coils/1/b.jpg"), CoilPhotoType::general);
  auto c = open(job, coil.id);
  EXPECT_EQ(c->title(), QStringLiteral("Edit Coil 1"));
  EXPECT_EQ(c->discardText(), QStringLiteral("Your unsaved edits will be lost."));
  EXPECT_TRUE(c->isBarcodeLocked());
  deleteAnswer = false;
  // The argument is a position in the photo list, not an id, so 1 means b.jpg. With the prompt
  // refused, nothing may be removed.
  awaitTask(c->deletePhoto(1));
  EXPECT_EQ(c->photos().size(), 2);
  deleteAnswer = true;
  awaitTask(c->deletePhoto(1));
  photosToTake = 1;
  awaitTask(c->addPhotos());
  EXPECT_TRUE(c->hasChanges());
  // In edit mode photos are added and deleted in the database at once, so discarding loses only
  // the field edits and keeps the coil.
  awaitTask(c->discard());
  const QList<CoilPhoto> stored = coils.listPhotosForCoil(coil.id);
  // Two photos, less one deleted, plus one captured, is two again. The count alone proves nothing,
  // so the checks below compare which photos remain.
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored.front(), kept);
  EXPECT_NE(stored.back().id, gone.id);
  EXPECT_TRUE(coils.getCoilById(coil.id));
}

TEST_F(CoilEntryControllerTest, AFailingSaveSaysSoAndLeavesTheButtonsEnabled) {
  const Job job = makeJob(ProductType::cr);
  auto c = open(job);
  awaitTask(c->commitBarcode(QStringLiteral("F-1")));
  // Makes SQLite refuse every later update of a coil. The trigger is created after the commit, so
  // the coil already exists and only the save fails.
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_coil_update BEFORE UPDATE ON coils BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  awaitTask(c->saveAndExit());
  EXPECT_FALSE(c->isSaving());
  EXPECT_EQ(closes, 0);
  ASSERT_EQ(noticesShown().size(), 1);
  // The user sees a general sentence. The database's own message, "disk is full", isn't passed on.
  EXPECT_EQ(noticesShown().front(), QStringLiteral("notice Could not save coil: the change could not be stored."));
  EXPECT_EQ(c->saveCount(), 0);
}

TEST_F(CoilEntryControllerTest, UnusableArgumentsAndGoneCoils) {
  // No arguments, a text instead of a map, and a map whose job is a number. Loading must finish in
  // each case and report that there is no job.
  for (const QVariant& arguments :
       {QVariant(), QVariant(QStringLiteral("job")), QVariant(QVariantMap{{QStringLiteral("job"), 4}})}) {
    CoilEntryController c(arguments, coils, logger, [](QObject*) { return nullptr; });
    c.load();
    EXPECT_FALSE(c.isLoading());
    EXPECT_FALSE(c.hasJob());
  }
  const Job job = makeJob();
  // No coil has the id 999. The title then lacks a number, and saving stops at the barcode check
  // because no barcode was loaded.
  auto c = open(job, 999);
  EXPECT_EQ(c->title(), QStringLiteral("Edit Coil"));
  awaitTask(c->save());
  EXPECT_EQ(noticesShown(), QStringList{QStringLiteral("notice Scan or enter a barcode first")});
}

}  // namespace
}  // namespace tw::test
