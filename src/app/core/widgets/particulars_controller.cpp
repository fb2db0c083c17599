#include "core/widgets/particulars_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_vessel_repository.h"
#include "core/jobs/uuid_generator.h"
#include "core/photos/job_photos_repository.h"
#include "core/photos/photo_acquisition.h"
#include "core/photos/photo_route_arguments.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"

#include <QPointer>

#include <array>
#include <memory>

namespace tw {
namespace {

using K = ParticularsFieldKind;

// One row of the screen: how its value reads as text and how the editor's
// text is written back.
struct RowRule {
  const char* key;
  const char* label;
  K kind;
  std::function<std::optional<QString>(const VesselParticulars&)> read;
  std::function<void(VesselParticulars&, const std::optional<QString>&)> write;
};

std::optional<long long> parseInt(const std::optional<QString>& text) {
  return text ? particularsParseInt(*text) : std::nullopt;
}

std::optional<QString> numText(std::optional<double> value) {
  if (!value) return std::nullopt;
  return particularsNumberText(*value);
}

// A number row's new value from the editor's text: the stored figure exactly
// while the text is still the one the editor opened with (which shows it at
// 15 significant digits), else the text read by particularsParseDouble.
std::optional<double> parseNum(const std::optional<QString>& text, std::optional<double> stored) {
  return readKeptNumber(text.value_or(QString()), numText(stored).value_or(QString()), stored,
                        kParticularsDecimalFormat);
}

template <std::optional<QString> VesselParticulars::*Field>
RowRule textRow(const char* key, const char* label, K kind = K::text) {
  return {key, label, kind, [](const VesselParticulars& p) { return p.*Field; },
          [](VesselParticulars& p, const std::optional<QString>& text) { p.*Field = text; }};
}

template <std::optional<double> VesselParticulars::*Field>
RowRule numberRow(const char* key, const char* label) {
  return {key, label, K::decimal, [](const VesselParticulars& p) { return numText(p.*Field); },
          [](VesselParticulars& p, const std::optional<QString>& text) { p.*Field = parseNum(text, p.*Field); }};
}

const std::array<RowRule, 16>& rowRules() {
  static const std::array<RowRule, 16> rules{
      textRow<&VesselParticulars::imoNumber>("imoNumber", "IMO Number", K::digits),
      textRow<&VesselParticulars::callSign>("callSign", "Call Sign"),
      textRow<&VesselParticulars::flag>("flag", "Flag"),
      textRow<&VesselParticulars::classification>("classification", "Classification"),
      textRow<&VesselParticulars::owner>("owner", "Owner"),
      RowRule{"yearBuilt", "Year Built", K::digits,
              [](const VesselParticulars& p) -> std::optional<QString> {
                if (!p.yearBuilt) return std::nullopt;
                return QString::number(*p.yearBuilt);
              },
              [](VesselParticulars& p, const std::optional<QString>& text) { p.yearBuilt = parseInt(text); }},
      textRow<&VesselParticulars::deliveryDate>("deliveryDate", "Delivery Date"),
      numberRow<&VesselParticulars::loa>("loa", "LOA"),
      numberRow<&VesselParticulars::lbp>("lbp", "LBP"),
      numberRow<&VesselParticulars::beam>("beam", "Beam"),
      numberRow<&VesselParticulars::depthMoulded>("depthMoulded", "Depth Moulded"),
      numberRow<&VesselParticulars::grossTonnage>("grossTonnage", "Gross Tonnage"),
      numberRow<&VesselParticulars::netTonnage>("netTonnage", "Net Tonnage"),
      numberRow<&VesselParticulars::dwt>("dwt", "Deadweight"),
      numberRow<&VesselParticulars::lightship>("lightship", "Lightship"),
      numberRow<&VesselParticulars::summerDraft>("summerDraft", "Summer Draft"),
  };
  return rules;
}

bool nothingRead(const ParticularsExtraction& e) {
  return !e.vesselName && !e.imoNumber && !e.callSign && !e.flag && !e.classification && !e.owner && !e.yearBuilt &&
         !e.loa && !e.lbp && !e.beam && !e.depthMoulded && !e.grossTonnage && !e.netTonnage && !e.dwt &&
         !e.summerDraft && !e.lightship;
}

ParticularsCloudClient defaultClient() {
  ParticularsCloudClient::Options options;
  options.timeout = std::chrono::seconds(30);
  return ParticularsCloudClient(std::move(options));
}

}  // namespace

ParticularsController::ParticularsController(const QVariant& arguments, AppDatabase& database,
                                             PhotoStorageService& storage, ParticularsCloudClient client,
                                             QObject* parent)
    : QObject(parent), database_(database), storage_(storage), client_(std::move(client)) {
  readArguments(arguments);
}

ParticularsController::ParticularsController(const QVariant& arguments, QObject* parent)
    : ParticularsController(arguments, AppDatabase::instance(), PhotoStorageService::instance(), defaultClient(),
                            parent) {}

void ParticularsController::readArguments(const QVariant& arguments) {
  const int type = arguments.typeId();
  if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash) {
    loading_ = false;
    return;
  }
  const QVariantMap map = arguments.toMap();
  const std::optional<long long> jobId = integerArgument(map, QStringLiteral("jobId"));
  const std::optional<QString> category = textArgument(map, QStringLiteral("category"));
  if (!jobId || !category) {
    loading_ = false;
    return;
  }
  jobId_ = *jobId;
  category_ = *category;
  found_ = true;
}

QString ParticularsController::folder() const { return JobPhotoCategory::folderFor(jobId_, category_); }

QList<ParticularsController::Row> ParticularsController::rows() const {
  const VesselParticulars p = particulars_ ? particulars_->particulars() : VesselParticulars{};
  QList<Row> rows;
  for (const RowRule& rule : rowRules()) {
    const std::optional<QString> text = rule.read(p);
    rows.append({QString::fromLatin1(rule.key), QString::fromLatin1(rule.label), rule.kind,
                 text ? *text : QString::fromUtf8(kEmptyValueText), text});
  }
  return rows;
}

VesselDetails ParticularsController::base() const {
  if (particulars_) return *particulars_;
  return VesselDetails(jobId_, VesselParticulars{}, UuidGenerator::generate());
}

QCoro::Task<> ParticularsController::load() {
  if (!found_) co_return;
  std::optional<VesselDetails> record = VesselDetailsRepository(database_).forJob(jobId_);
  std::optional<QString> vesselName = JobVesselRepository(database_).vesselNameFor(jobId_);
  const QList<JobPhoto> photos = JobPhotosRepository(database_, storage_).photosForBucket(jobId_, category_);
  std::optional<JobPhoto> photo;
  std::optional<QString> path;
  if (!photos.isEmpty()) {
    photo = photos.first();
    path = storage_.absolutePath(photo->filepath);
  }
  particulars_ = std::move(record);
  vesselName_ = std::move(vesselName);
  photo_ = std::move(photo);
  photoPath_ = std::move(path);
  loading_ = false;
  Q_EMIT changed();
}

QString ParticularsController::writeFailed(std::exception_ptr error) {
  logWriteFailure(QStringLiteral("[Particulars]"), error);
  ErrorHooks::reportZoneError(error, captureStack());
  return userMessageForWriteFailure(error);
}

std::optional<QString> ParticularsController::storeField(int row, const std::optional<QString>& text) {
  if (!found_ || row < 0 || row >= static_cast<int>(rowRules().size())) return std::nullopt;
  const VesselDetails from = base();
  VesselParticulars p = from.particulars();
  rowRules()[static_cast<std::size_t>(row)].write(p, text);
  try {
    VesselDetailsRepository(database_).upsert(jobId_, VesselDetails(jobId_, p, from.serverId()));
  } catch (...) {
    return writeFailed(std::current_exception());
  }
  return std::nullopt;
}

QCoro::Task<> ParticularsController::saveField(int row, std::optional<QString> text) {
  if (const std::optional<QString> failure = storeField(row, text)) Q_EMIT notice(*failure);
  co_await load();
}

QCoro::Task<> ParticularsController::acquirePhoto(QObject* screen) {
  if (!found_) co_return;
  QPointer<ParticularsController> self(this);
  const long long jobId = jobId_;
  const QString category = category_;
  const std::optional<JobPhoto> shown = photo_;
  PhotoStorageService* storage = &storage_;
  JobPhotosRepository repository(database_, storage_);

  std::optional<QString> stored;
  try {
    stored = co_await PhotoAcquisition::acquireForReplace(screen, true, true, folder());
  } catch (...) {
    // Nothing of the pick was kept (a full disk, one of the program's own files).
    const std::exception_ptr failure = std::current_exception();
    logWriteFailure(QStringLiteral("[Particulars]"), failure);
    if (self) Q_EMIT self->notice(PhotoAcquisition::failureNotice(failure));
    co_return;
  }
  if (!stored) co_return;
  // From here on the pick is a file in the bucket's folder: it is recorded
  // whether or not the screen is still there, and before the shown photo
  // goes, so a failing insert keeps the old photo and removes the new file.
  std::exception_ptr failure;
  try {
    repository.insertPhoto(jobId, category, *stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      co_await storage->deleteFile(*stored);
    } catch (...) {
      ErrorHooks::reportZoneError(std::current_exception(), captureStack());
    }
    const QString message = writeFailed(failure);
    if (self) Q_EMIT self->notice(message);
    co_return;
  }
  try {
    if (shown) co_await repository.deletePhoto(*shown);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) co_await load();
  if (failure) {
    const QString message = writeFailed(failure);
    if (self) Q_EMIT self->notice(message);
  }
}

QCoro::Task<> ParticularsController::extract(ConfirmAsker ask) {
  if (!found_ || !photoPath_ || extracting_) co_return;
  QPointer<ParticularsController> self(this);
  extracting_ = true;
  Q_EMIT changed();
  const ParticularsCloudClient client = client_;
  const ParticularsCloudResult result = co_await client.extract(*photoPath_);
  if (!self) co_return;
  extracting_ = false;
  Q_EMIT changed();
  if (!result.extraction) {
    Q_EMIT notice(result.message.value_or(ParticularsCloudClient::kConnectionMessage));
    co_return;
  }
  if (nothingRead(*result.extraction)) {
    Q_EMIT notice(QString::fromUtf8(kNothingReadNotice));
    co_return;
  }
  // The sheet stores what it confirms before it closes, so a failed write
  // keeps it open; stored records whether that happened.
  auto stored = std::make_shared<bool>(false);
  ConfirmStore store = [self, stored](const ParticularsConfirmResult& confirmed) -> std::optional<QString> {
    if (!self) return userMessageForWriteFailure(nullptr);
    std::optional<QString> failure = self->storeConfirmed(confirmed);
    *stored = !failure;
    return failure;
  };
  ConfirmRequest request{jobId_, particulars_, *result.extraction, vesselName_, std::move(store)};
  const std::optional<ParticularsConfirmResult> confirmed = co_await ask(std::move(request));
  if (!confirmed || !self) co_return;
  if (*stored) {
    co_await load();
  } else {
    co_await applyConfirmed(*confirmed);
  }
}

std::optional<QString> ParticularsController::storeConfirmed(const ParticularsConfirmResult& result) {
  if (!found_) return std::nullopt;
  try {
    // The record and the vessel name together: a failure leaves both as they were.
    database_.database().transaction([&](SqliteDatabase&) {
      VesselDetailsRepository(database_).upsert(jobId_, result.details);
      if (result.vesselName) JobVesselRepository(database_).fillVesselNameIfEmpty(jobId_, *result.vesselName);
    });
  } catch (...) {
    return writeFailed(std::current_exception());
  }
  return std::nullopt;
}

QCoro::Task<> ParticularsController::applyConfirmed(ParticularsConfirmResult result) {
  if (!found_) co_return;
  if (const std::optional<QString> failure = storeConfirmed(result)) Q_EMIT notice(*failure);
  co_await load();
}

}  // namespace tw
