// The data-mode coil entry on a real database, with labels read by the
// extraction server double over real HTTP: loading by argument, the job's
// default product type, offline jobs, successful, partial and failed
// readings, duplicates, the capture status of every save, masses, the
// reminder count, leaving, a vanished image and a save that fails.

#include "modules/steel_coil/v2/screens/data_mode_entry_controller.h"
#include "core/database/app_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "extraction/extraction_test_support.h"
#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "photos/photo_test_support.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"

#include <gtest/gtest.h>
#include <QFile>

namespace tw::test {
namespace {

using namespace tw::coil;
using Field = DataModeEntryController::Field;

constexpr const char* kLabel = ExtractionServerDouble::kLabelPath;

const std::string kFullLabel =
    R"({"coil_id":"CL-4471","net_mass_kg":950,"gross_mass_kg":1012.5,"product_type":"Galvalume",)"
    R"("manufacturer":"Posco","specification":"S235JR","size_mm":"2.0 x 1250","coating_code":"AZ150",)"
    R"("heat_number":"H-88"})";

class DataModeEntryTest : public ExtractionTest {
 protected:
  DataModeEntryTest() {
    platform<PreferencesStore>().setString(QStringLiteral("extraction_base_url"), extraction.baseUrl());
    database->registerModule(std::make_shared<CoilDatabaseModule>());
    database->initialize();
  }

  Job makeJob(std::optional<ProductType> type = std::nullopt, QString other = {}) {
    JobFields fields;
    fields.name = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2024, 5, 1);
    fields.defaultProductType = type;
    fields.defaultProductTypeOther = other;
    return jobs.createJob(fields, JobMode::data, VesselDetails(0));
  }

  std::unique_ptr<DataModeEntryController> open(const QVariant& arguments) {
    auto controller = std::make_unique<DataModeEntryController>(
        arguments, jobs, coils, storage, logger, [this](QString path) -> QCoro::Task<OcrResult> {
          CloudOcrClient::Options options;
          options.tokenProvider = [this]() { return auth->token(); };
          options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
          const CloudOcrClient client(options);
          co_return co_await client.extract(path);
        });
    DataModePrompts prompts;
    prompts.captureLabel = [this]() -> QCoro::Task<std::optional<QString>> {
      if (!shootLabel) co_return std::nullopt;
      const QString path = env.scratchDir() + QStringLiteral("/shot_%1.jpg").arg(++shots);
      writeJpeg(path, QSize(64, 48));
      if (vanishShot) QFile::remove(path);
      co_return path;
    };
    prompts.askDuplicate = [this](Coil existing) -> QCoro::Task<std::optional<CoilDuplicateChoice>> {
      asked << existing.sequenceNum;
      co_return duplicateAnswer;
    };
    prompts.confirmRerun = []() -> QCoro::Task<bool> { co_return true; };
    prompts.confirmDeletePhoto = []() -> QCoro::Task<bool> { co_return true; };
    prompts.reminder = [this](int count) -> QCoro::Task<> {
      events << QStringLiteral("reminder %1").arg(count);
      co_return;
    };
    prompts.capturePhotos = [this](QString folder) -> QCoro::Task<QStringList> {
      const QString path = folder + QStringLiteral("/extra_%1.jpg").arg(++shots);
      writeJpeg(env.path(path), QSize(40, 30));
      co_return QStringList{path};
    };
    controller->setPrompts(prompts);
    QObject::connect(controller.get(), &DataModeEntryController::notice,
                     [this](const QString& text) { events << QStringLiteral("notice ") + text; });
    QObject::connect(controller.get(), &DataModeEntryController::closeRequested, [this]() { ++closes; });
    QObject::connect(controller.get(), &DataModeEntryController::openExistingRequested,
                     [this](long long id) { openedExisting = id; });
    controller->load();
    return controller;
  }
  std::unique_ptr<DataModeEntryController> openJob(const Job& job, std::optional<long long> coilId = std::nullopt) {
    QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(job)}};
    if (coilId) arguments.insert(QStringLiteral("coilId"), *coilId);
    return open(arguments);
  }

  QStringList notices() const { return events.filter(QStringLiteral("notice ")); }
  Coil stored(long long id) { return *coils.getCoilById(id); }

  std::unique_ptr<AppDatabase> database = std::make_unique<AppDatabase>(env.scratchDir() + QStringLiteral("/coil.db"));
  int uuids = 0;
  JobIdentity identity{[this] { return QStringLiteral("uuid-%1").arg(++uuids); },
                       [] { return std::optional<long long>(42); }};
  VesselDetailsRepository particulars{*database};
  PhotoStorageService storage;
  ReportGenerationsRepository reports{*database, storage};
  JobRepository jobs{*database, identity, particulars, storage, reports};
  CoilRepository coils{*database, storage};
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
  bool shootLabel = true;
  bool vanishShot = false;
  int shots = 0;
  std::optional<CoilDuplicateChoice> duplicateAnswer;
  QList<long long> asked;
  QStringList events;
  int closes = 0;
  std::optional<long long> openedExisting;
};

TEST_F(DataModeEntryTest, ABareJobOpensCreateModeWithTheJobDefaultOnEveryCoil) {
  const Job job = makeJob(ProductType::other, QStringLiteral("ALU"));
  auto c = open(QVariant::fromValue(job));
  EXPECT_TRUE(c->hasJob());
  EXPECT_TRUE(c->isCreateMode());
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · New Coil"));
  EXPECT_EQ(c->productType(), ProductType::other);
  EXPECT_EQ(c->text(Field::productOther), QStringLiteral("ALU"));
  EXPECT_EQ(c->photosPlaceholder(), QStringLiteral("Capture the label first to enable photos"));
  EXPECT_FALSE(c->canAddPhoto());

  // A failed reading keeps the default; the next coil starts from it again.
  extraction.scriptRefusal(kLabel, std::nullopt);
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · Coil 1"));
  c->setText(Field::notes, QStringLiteral("typed"));
  awaitTask(c->saveAndScanNext());
  EXPECT_EQ(c->productType(), ProductType::other);
  EXPECT_EQ(c->text(Field::productOther), QStringLiteral("ALU"));
  EXPECT_EQ(c->text(Field::notes), QString());
  EXPECT_FALSE(c->pendingCoilId());
  EXPECT_FALSE(c->labelPhoto());
  EXPECT_EQ(c->title(), QStringLiteral("MV Nordic Star · New Coil"));
}

TEST_F(DataModeEntryTest, OfflineJobsSendNothingAndSavePending) {
  Job job = makeJob();
  jobs.setOfflineMode(job.id, true);  // the argument is stale: the job is read again
  auto c = openJob(job);
  EXPECT_FALSE(c->canRerun());
  EXPECT_EQ(c->rerunToolTip(), QStringLiteral("Go online to re-run OCR"));
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_EQ(extraction.count(kLabel), 0u);
  EXPECT_EQ(c->captureStatus(), CaptureStatus::pending);
  c->chooseProductType(ProductType::cr);
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored(*c->pendingCoilId()).captureStatus, CaptureStatus::pending);
}

TEST_F(DataModeEntryTest, ReadingsFillTheForm) {
  {  // Success without a product type: none chosen, whatever the job default.
    const Job job = makeJob(ProductType::hr);
    extraction.scriptExtracted(kLabel, R"({"coil_id":"A-1","net_mass_kg":12.0,"gross_mass_kg":12.5,)"
                                       R"("product_type":null,"manufacturer":"m","specification":"s",)"
                                       R"("size_mm":"z","coating_code":"c","heat_number":"h"})");
    auto c = openJob(job);
    EXPECT_EQ(c->productType(), ProductType::hr);
    awaitTask(c->captureOrRecaptureLabel());
    EXPECT_EQ(c->productType(), std::nullopt);
    EXPECT_EQ(c->text(Field::netMass), QStringLiteral("12"));
    EXPECT_EQ(c->text(Field::grossMass), QStringLiteral("12.5"));
    EXPECT_EQ(c->captureStatus(), CaptureStatus::partial);  // product type missing
    EXPECT_FALSE(c->isExtracting());
    EXPECT_FALSE(c->isCapturingLabel());
  }
  {  // Partial: what was read, the rest emptied (also typed values), saved partial.
    const Job job = makeJob();
    extraction.scriptExtracted(kLabel, R"({"coil_id":"P-7","product_type":"Galvalume"})");
    auto c = openJob(job);
    c->setText(Field::manufacturer, QStringLiteral("typed before"));
    awaitTask(c->captureOrRecaptureLabel());
    EXPECT_EQ(c->text(Field::coilId), QStringLiteral("P-7"));
    EXPECT_EQ(c->text(Field::manufacturer), QString());
    EXPECT_EQ(c->productType(), ProductType::other);
    EXPECT_EQ(c->text(Field::productOther), QStringLiteral("Galvalume"));
    awaitTask(c->saveAndExit());
    const Coil coil = stored(*c->pendingCoilId());
    EXPECT_EQ(coil.captureStatus, CaptureStatus::partial);
    EXPECT_EQ(coil.barcode, QStringLiteral("P-7"));
    EXPECT_EQ(coil.productTypeOther, QStringLiteral("Galvalume"));
    EXPECT_EQ(coil.netMassKg, std::nullopt);
    const QList<CoilPhoto> photos = coils.listPhotosForCoil(coil.id);
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos.front().photoType, CoilPhotoType::label);
    EXPECT_TRUE(photos.front().filepath.startsWith(QStringLiteral("photos/%1/coils/%2/").arg(job.id).arg(coil.id)));
  }
}

TEST_F(DataModeEntryTest, AFailedReadingKeepsTheDefaultAndTypedFieldsAndShowsTheBanner) {
  const Job job = makeJob(ProductType::cr);
  extraction.scriptRefusal(kLabel, std::nullopt);
  auto c = openJob(job);
  c->chooseProductType(ProductType::hr);
  c->setText(Field::heatNumber, QStringLiteral("H-1"));
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_EQ(c->captureStatus(), CaptureStatus::failed);
  EXPECT_EQ(c->productType(), ProductType::cr);
  EXPECT_EQ(c->text(Field::heatNumber), QStringLiteral("H-1"));
  EXPECT_EQ(c->banner(), QStringLiteral("OCR failed. Try rescanning or enter manually. Fields left empty — enter "
                                        "manually or save and rescan later."));
  c->hideBanner();
  EXPECT_EQ(c->banner(), std::nullopt);
}

TEST_F(DataModeEntryTest, DuplicateCoilIdAddAnywayThenEditSaveWritesDuplicate) {
  const Job job = makeJob(ProductType::cr);
  const Coil first = coils.createCoil(job.id, QStringLiteral("CL-4471"));
  extraction.scriptExtracted(kLabel, kFullLabel);
  auto c = openJob(job);
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_EQ(c->captureStatus(), CaptureStatus::success);
  duplicateAnswer = CoilDuplicateChoice::cancel;
  awaitTask(c->saveAndExit());
  EXPECT_EQ(asked, QList<long long>{1});
  EXPECT_EQ(closes, 0);
  duplicateAnswer = CoilDuplicateChoice::addAnyway;
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 1);
  const long long added = *c->pendingCoilId();
  EXPECT_EQ(stored(added).captureStatus, CaptureStatus::success);

  auto edit = openJob(job, added);
  EXPECT_EQ(DataModeEntryController::formatDuplicateNote(edit->duplicates()),
            QStringLiteral("This Coil ID is also on Coil 1"));
  EXPECT_TRUE(edit->labelPhoto());
  awaitTask(edit->saveEdit());
  EXPECT_EQ(stored(added).captureStatus, CaptureStatus::duplicate);

  // "View existing coil" saves nothing and leaves a started row in the job.
  duplicateAnswer = CoilDuplicateChoice::viewExisting;
  extraction.scriptExtracted(kLabel, kFullLabel);
  auto third = openJob(job);
  awaitTask(third->captureOrRecaptureLabel());
  awaitTask(third->saveAndScanNext());
  EXPECT_EQ(openedExisting, first.id);
  EXPECT_EQ(coils.listCoilsForJob(job.id).size(), 3);
}

TEST_F(DataModeEntryTest, EditSaveStatuses) {
  const Job job = makeJob(ProductType::cr);
  const Coil coil = coils.createCoil(job.id, QStringLiteral("U-1"), ProductType::cr);
  coils.addPhoto(coil.id, QStringLiteral("photos/x/label.jpg"), CoilPhotoType::label);
  coils.updateCaptureStatus(coil.id, CaptureStatus::failed);
  {
    auto c = openJob(job, coil.id);
    EXPECT_EQ(c->title(), QStringLiteral("Edit Coil 1"));
    c->setText(Field::coilId, QStringLiteral("   "));
    awaitTask(c->saveEdit());
    EXPECT_EQ(stored(coil.id).captureStatus, CaptureStatus::pending);
  }
  coils.updateCaptureStatus(coil.id, CaptureStatus::failed);
  {
    auto c = openJob(job, coil.id);
    c->setText(Field::coilId, QStringLiteral("U-9"));
    awaitTask(c->saveEdit());
    EXPECT_EQ(stored(coil.id).captureStatus, CaptureStatus::success);
    EXPECT_EQ(stored(coil.id).barcode, QStringLiteral("U-9"));
  }
}

TEST_F(DataModeEntryTest, Masses) {
  EXPECT_EQ(DataModeEntryController::formatMass(12.0), QStringLiteral("12"));
  EXPECT_EQ(DataModeEntryController::formatMass(12.5), QStringLiteral("12.5"));
  EXPECT_EQ(DataModeEntryController::formatMass(std::nullopt), QString());
  EXPECT_EQ(DataModeEntryController::formatMass(1e21), QStringLiteral("1000000000000000000000"));
  EXPECT_EQ(DataModeEntryController::parseMass(DataModeEntryController::formatMass(1e308)), 1e308);
  EXPECT_EQ(DataModeEntryController::validateMass(QStringLiteral("1e5")), QStringLiteral("Enter a number"));
  EXPECT_EQ(DataModeEntryController::validateMass(QStringLiteral("-1")), QStringLiteral("Must be non-negative"));
  EXPECT_EQ(DataModeEntryController::validateMass(QStringLiteral("12,5")), QStringLiteral("Enter a number"));
  EXPECT_EQ(DataModeEntryController::validateMass(QStringLiteral("  ")), std::nullopt);
  EXPECT_EQ(DataModeEntryController::parseMass(QStringLiteral(" 7.25 ")), 7.25);

  const Job job = makeJob(ProductType::cr);
  extraction.scriptExtracted(kLabel, kFullLabel);
  auto c = openJob(job);
  awaitTask(c->captureOrRecaptureLabel());
  c->setText(Field::netMass, QStringLiteral("-1"));
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(c->fieldError(Field::netMass), QStringLiteral("Must be non-negative"));
  c->setText(Field::netMass, QString());
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored(*c->pendingCoilId()).netMassKg, std::nullopt);
  EXPECT_EQ(stored(*c->pendingCoilId()).grossMassKg, 1012.5);
}

TEST_F(DataModeEntryTest, AHostileLabelIsCleanedAndAnImpossibleMassWaitsForCorrection) {
  // Control and override characters, a 20,000-character manufacturer and a
  // 1e308 kg coil, as the extraction server sent them over HTTP.
  const Job job = makeJob(ProductType::cr);
  extraction.scriptExtracted(kLabel, R"({"coil_id":"CL\u0001-9\u202e","net_mass_kg":1e308,"gross_mass_kg":-3,)"
                                     R"("product_type":"CR","manufacturer":")" +
                                         std::string(20000, 'M') +
                                         R"(","specification":"S\u0007235","size_mm":"2.0\nx 1250",)"
                                         R"("coating_code":"\u2067AZ150\u2069","heat_number":"H-88"})");
  auto c = openJob(job);
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_EQ(c->text(Field::coilId), QStringLiteral("CL-9"));
  EXPECT_EQ(c->text(Field::manufacturer), QString(120, QLatin1Char('M')));
  EXPECT_EQ(c->text(Field::specification), QStringLiteral("S235"));
  EXPECT_EQ(c->text(Field::size), QStringLiteral("2.0 x 1250"));
  EXPECT_EQ(c->text(Field::coating), QStringLiteral("AZ150"));
  EXPECT_EQ(c->fieldError(Field::netMass), QStringLiteral("Check this value"));
  EXPECT_EQ(c->fieldError(Field::grossMass), QStringLiteral("Must be non-negative"));

  // The save is refused: the coil row started by the capture holds no mass.
  const long long coilId = *c->pendingCoilId();
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(stored(coilId).netMassKg, std::nullopt);
  EXPECT_EQ(stored(coilId).manufacturer, std::nullopt);
  c->setText(Field::netMass, QStringLiteral("100001"));
  EXPECT_EQ(c->fieldError(Field::netMass), QStringLiteral("Check this value"));

  // Corrected by the surveyor, it is stored with the cleaned texts.
  c->setText(Field::netMass, QStringLiteral("18500"));
  c->setText(Field::grossMass, QStringLiteral("18620"));
  awaitTask(c->saveAndExit());
  EXPECT_EQ(closes, 1);
  const Coil coil = stored(coilId);
  EXPECT_EQ(coil.netMassKg, 18500.0);
  EXPECT_EQ(coil.grossMassKg, 18620.0);
  EXPECT_EQ(coil.barcode, QStringLiteral("CL-9"));
  EXPECT_EQ(coil.manufacturer, QString(120, QLatin1Char('M')));
  EXPECT_EQ(DataModeEntryController::validateMass(QStringLiteral("100000")), std::nullopt);
}

TEST_F(DataModeEntryTest, ReminderCountsCreateModeSavesOnly) {
  const Job job = makeJob(ProductType::cr);
  extraction.setExtracted(kLabel, R"({"coil_id":null})");
  auto c = openJob(job);
  auto captureAndSave = [&](bool exit) {
    awaitTask(c->captureOrRecaptureLabel());
    if (exit)
      awaitTask(c->saveAndExit());
    else
      awaitTask(c->saveAndScanNext());
  };
  for (int i = 0; i < 9; ++i) captureAndSave(false);
  EXPECT_TRUE(events.filter(QStringLiteral("reminder 10")).isEmpty());
  captureAndSave(true);
  EXPECT_EQ(c->sessionSaveCount(), 10);
  EXPECT_EQ(events.filter(QStringLiteral("reminder")).last(), QStringLiteral("reminder 10"));
  EXPECT_EQ(closes, 1);

  // Edit saves never count.
  const long long id = coils.listCoilsForJob(job.id).front().first.id;
  auto edit = openJob(job, id);
  awaitTask(edit->saveEdit());
  EXPECT_EQ(edit->sessionSaveCount(), 0);
}

TEST_F(DataModeEntryTest, LeavingAndDiscarding) {
  const Job job = makeJob(ProductType::cr);
  extraction.scriptExtracted(kLabel, kFullLabel);
  auto c = openJob(job);
  EXPECT_FALSE(c->isDirty());
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_TRUE(c->isDirty());
  awaitTask(c->addAdditionalPhoto());
  ASSERT_EQ(c->additionalPhotos().size(), 1);
  const QString label = env.path(c->labelPhoto()->filepath);
  const QString extra = env.path(c->additionalPhotos().front().filepath);
  EXPECT_TRUE(QFile::exists(label));
  awaitTask(c->discard());
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
  EXPECT_FALSE(QFile::exists(label));
  EXPECT_FALSE(QFile::exists(extra));

  // Cancelled camera: nothing changes.
  shootLabel = false;
  auto quiet = openJob(job);
  awaitTask(quiet->captureOrRecaptureLabel());
  EXPECT_FALSE(quiet->pendingCoilId());
  EXPECT_FALSE(quiet->isDirty());
}

TEST_F(DataModeEntryTest, AVanishedImageLeavesNoCoilRow) {
  const Job job = makeJob(ProductType::cr);
  vanishShot = true;
  auto c = openJob(job);
  awaitTask(c->captureOrRecaptureLabel());
  EXPECT_FALSE(c->pendingCoilId());
  EXPECT_FALSE(c->isCapturingLabel());
  EXPECT_TRUE(coils.listCoilsForJob(job.id).isEmpty());
  EXPECT_EQ(extraction.count(kLabel), 0u);
}

TEST_F(DataModeEntryTest, AFailingSaveSaysSoAndKeepsTheForm) {
  const Job job = makeJob(ProductType::cr);
  extraction.scriptExtracted(kLabel, kFullLabel);
  auto c = openJob(job);
  awaitTask(c->captureOrRecaptureLabel());
  database->database().execute(QStringLiteral(
      "CREATE TRIGGER refuse_coil_update BEFORE UPDATE ON coils BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  awaitTask(c->saveAndScanNext());
  EXPECT_FALSE(c->isSaving());
  ASSERT_EQ(notices().size(), 1);
  EXPECT_TRUE(notices().front().startsWith(QStringLiteral("notice Could not save coil: ")));
  EXPECT_EQ(c->text(Field::coilId), QStringLiteral("CL-4471"));
  EXPECT_EQ(c->sessionSaveCount(), 0);
}

TEST_F(DataModeEntryTest, UnusableArgumentsAndCaptureFirst) {
  for (const QVariant& arguments : {QVariant(), QVariant(3), QVariant(QVariantMap{{QStringLiteral("job"), 1}})}) {
    auto c = open(arguments);
    EXPECT_FALSE(c->isLoading());
    EXPECT_FALSE(c->hasJob());
  }
  const Job job = makeJob(ProductType::cr);
  auto c = openJob(job);
  awaitTask(c->saveAndExit());
  EXPECT_EQ(notices(), QStringList{QStringLiteral("notice Capture the label photo first")});
  auto gone = openJob(job, 999);
  EXPECT_EQ(gone->title(), QStringLiteral("Edit Coil"));
}

}  // namespace
}  // namespace tw::test
