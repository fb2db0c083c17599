/*
 * Holds one job with its coils and derives from them the row texts, the search result, the coils
 * for batch runs and the routes to open. takeArgument has to accept a Job first; until then load,
 * moveCoil, toggleOffline and the route targets do nothing. Moving or deleting a coil writes to
 * the database and ends in load, which replaces the entries and emits changed, so the list is not
 * patched by hand. Repositories are created for each call over the shared database and photo
 * store, which are held by reference and must outlive the controller.
 */
#include "modules/steel_coil/v2/screens/coil_list_controller.h"

#include "core/auth/auth_service.h"
#include "core/barcodes/barcode_display_text.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "features/auth/auth_routes.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

namespace tw::coil {
namespace {

const QString kDot = QStringLiteral(" · ");

// Only a count of exactly 1 takes the singular, so 0 gives "0 photos". The words bring their own
// leading space.
QString plural(long long count, const QString& one, const QString& many) {
  return QString::number(count) + (count == 1 ? one : many);
}

}  // namespace

CoilListController::CoilListController(AppDatabase& database, PhotoStorageService& storage, SignedIn signedIn,
                                       QObject* parent)
    : QObject(parent), database_(database), storage_(storage), signedIn_(std::move(signedIn)) {}

CoilListController::CoilListController(QObject* parent)
    : CoilListController(
          AppDatabase::instance(), PhotoStorageService::instance(), [] { return AuthService::instance().isSignedIn(); },
          parent) {}

bool CoilListController::takeArgument(const QVariant& argument) {
  // A job already held stays: a second call changes nothing and emits nothing.
  if (job_) return false;
  // The type must be exactly Job; a map that contains one, or an invalid QVariant, counts as no
  // job.
  if (argument.metaType() != QMetaType::fromType<Job>()) {
    loading_ = false;
    Q_EMIT changed();
    return false;
  }
  job_ = argument.value<Job>();
  // loading_ stays true and no signal goes out yet; load() takes care of both.
  return true;
}

// Reads everything into locals and assigns the members only at the end, so a read that throws
// leaves the old job and entries whole.
QCoro::Task<> CoilListController::load() {
  if (!job_) co_return;
  const long long jobId = job_->id;
  VesselDetailsRepository particulars(database_);
  std::optional<Job> job = JobRepository(database_, JobIdentity::shared(), particulars).getJobById(jobId);
  QList<CoilListEntry> entries;
  for (auto& [coil, photos] : CoilRepository(database_, storage_).listCoilsForJob(jobId))
    entries.append({std::move(coil), photos});
  // Stable, so coils that share a number keep the order in which the repository gave them.
  std::stable_sort(entries.begin(), entries.end(), [](const CoilListEntry& a, const CoilListEntry& b) {
    return a.coil.sequenceNum < b.coil.sequenceNum;
  });
  if (job) job_ = std::move(job);
  entries_ = std::move(entries);
  loading_ = false;
  Q_EMIT changed();
}

QString CoilListController::title() const {
  if (!job_) return {};
  return job_->name + kDot + QStringLiteral("Coils (") + QString::number(entries_.size()) + QLatin1Char(')');
}

void CoilListController::setSearchText(const QString& text) {
  // Compares the text as typed, so adding a trailing space emits changed although the filter finds
  // the same coils.
  if (text == search_) return;
  search_ = text;
  Q_EMIT changed();
}

QList<CoilListEntry> CoilListController::filter(const QList<CoilListEntry>& entries, const QString& search) {
  const QString trimmed = search.trimmed();
  if (trimmed.isEmpty()) return entries;
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  // Searching " 12 AB " gives the tokens "12" and "ab". Coil 112 with barcode "XAB9" matches both,
  // while coil 12 with barcode "CD5" fails on "ab".
  const QStringList tokens = trimmed.toLower().split(kSpaces, Qt::SkipEmptyParts);
  QList<CoilListEntry> matching;
  for (const CoilListEntry& entry : entries) {
    // Without a barcode this is empty and contains no token, so such a coil can be found only by
    // its number.
    const QString barcode = entry.coil.barcode ? entry.coil.barcode->toLower() : QString();
    const QString number = QString::number(entry.coil.sequenceNum);
    const bool all = std::all_of(tokens.begin(), tokens.end(), [&](const QString& token) {
      return barcode.contains(token) || number.contains(token);
    });
    if (all) matching.append(entry);
  }
  return matching;
}

QList<long long> CoilListController::coilsAwaitingLabels() const {
  QList<long long> ids;
  for (const CoilListEntry& entry : entries_) {
    const CaptureStatus status = entry.coil.captureStatus;
    if (status == CaptureStatus::pending || status == CaptureStatus::failed) ids.append(entry.coil.id);
  }
  return ids;
}

// Narrower than coilsAwaitingLabels: a failed coil is left out even when it has no barcode. A
// barcode that is absent and one that is empty count the same.
QList<long long> CoilListController::coilsNeedingBarcode() const {
  QList<long long> ids;
  for (const CoilListEntry& entry : entries_) {
    const bool noBarcode = !entry.coil.barcode || entry.coil.barcode->isEmpty();
    if (entry.coil.captureStatus == CaptureStatus::pending && noBarcode) ids.append(entry.coil.id);
  }
  return ids;
}

std::optional<QString> CoilListController::labelBatchRefusal() const {
  if (coilsAwaitingLabels().isEmpty()) return QStringLiteral("No coils to scan");
  return std::nullopt;
}

std::optional<QString> CoilListController::barcodeBatchRefusal() const {
  if (coilsNeedingBarcode().isEmpty()) return QStringLiteral("No coils to process");
  return std::nullopt;
}

QString CoilListController::headline(const Coil& coil) {
  const QString barcode = coil.barcode ? barcodeDisplayText(*coil.barcode) : QStringLiteral("—");
  return QStringLiteral("Coil ") + QString::number(coil.sequenceNum) + kDot + barcode;
}

// The product comes first and is left out when unset; photos and damages are given even at zero,
// as in "1 photo · 0 damages".
QString CoilListController::detailLine(const CoilListEntry& entry) {
  QStringList parts;
  const Coil& coil = entry.coil;
  if (coil.productType) {
    if (*coil.productType == ProductType::other)
      parts << (coil.productTypeOther ? *coil.productTypeOther : QStringLiteral("Other"));
    else
      parts << coil.productType->codeText();
  }
  parts << plural(entry.photoCount, QStringLiteral(" photo"), QStringLiteral(" photos"));
  parts << plural(coil.issues.size(), QStringLiteral(" damage"), QStringLiteral(" damages"));
  return parts.join(kDot);
}

CaptureChip CoilListController::chipFor(const Coil& coil) const {
  switch (coil.captureStatus) {
    // A failed reading gets its chip only in a data job; in another mode, or with no job held, the
    // row shows none.
    case CaptureStatus::failed: return job_ && job_->mode == JobMode::data ? CaptureChip::ocrFailed : CaptureChip::none;
    case CaptureStatus::pending: return CaptureChip::notExtracted;
    case CaptureStatus::duplicate: return CaptureChip::duplicateBarcode;
    default: return CaptureChip::none;
  }
}

QString CoilListController::chipText(CaptureChip chip) {
  switch (chip) {
    case CaptureChip::ocrFailed: return QStringLiteral("OCR failed");
    case CaptureChip::notExtracted: return QStringLiteral("Not extracted");
    case CaptureChip::duplicateBarcode: return QStringLiteral("Duplicate barcode");
    case CaptureChip::none: break;
  }
  return {};
}

QCoro::Task<> CoilListController::moveCoil(int from, int to) {
  // While searching, the rows on screen are a filtered list, so their positions would point at the
  // wrong entries here.
  if (isSearching() || !job_ || from == to) co_return;
  if (from < 0 || from >= entries_.size() || to < 0 || to >= entries_.size()) co_return;
  QList<long long> ids;
  for (const CoilListEntry& entry : entries_) ids.append(entry.coil.id);
  const long long moved = ids.takeAt(from);
  // The target index applies after the removal: moving 0 to 2 in 10, 20, 30, 40 leaves 20, 30, 40
  // and gives 20, 30, 10, 40. The last index therefore appends.
  ids.insert(to, moved);
  CoilRepository(database_, storage_).reorderCoils(job_->id, ids);
  co_await load();
}

// Takes the coil by value, because its number is needed for the notice after the wait, when the
// entries may have been replaced.
QCoro::Task<QString> CoilListController::deleteCoil(Coil coil) {
  QPointer<CoilListController> self(this);
  co_await CoilRepository(database_, storage_).deleteCoil(coil.id);
  const QString notice = QStringLiteral("Coil ") + QString::number(coil.sequenceNum) + QStringLiteral(" deleted");
  // The controller may be destroyed during the deletion. The notice is a local and is returned
  // even then.
  if (self) co_await self->load();
  co_return notice;
}

// The new state is the opposite of the held job's. Only the job is read again, since the switch
// does not touch the coils.
QCoro::Task<QString> CoilListController::toggleOffline() {
  if (!job_) co_return QString();
  VesselDetailsRepository particulars(database_);
  JobRepository jobs(database_, JobIdentity::shared(), particulars);
  const bool on = !job_->offlineMode;
  jobs.setOfflineMode(job_->id, on);
  std::optional<Job> job = jobs.getJobById(job_->id);
  if (job) job_ = std::move(job);
  Q_EMIT changed();
  co_return on ? QStringLiteral("Offline mode enabled") : QStringLiteral("Online mode enabled");
}

std::optional<CoilRoutePush> CoilListController::addCoilTarget() const {
  if (!job_) return std::nullopt;
  // A missing sign-in function counts as signed out.
  if (!signedIn_ || !signedIn_()) return CoilRoutePush{QString(routes::kLogin), QVariant()};
  // job_ is set at this point, so openCoilTarget gives a route and its result can be used
  // directly. The id 0 is only a placeholder.
  std::optional<CoilRoutePush> push = openCoilTarget(0);
  QVariantMap argument = push->argument.toMap();
  // Replaces the placeholder with an invalid QVariant: the key stays in the map but carries no id,
  // unlike for an existing coil.
  argument.insert(QStringLiteral("coilId"), QVariant());
  push->argument = argument;
  return push;
}

std::optional<CoilRoutePush> CoilListController::openCoilTarget(long long coilId) const {
  if (!job_) return std::nullopt;
  const QString route =
      job_->mode == JobMode::barcode ? QString(routes::kCoilEntryBarcode) : QString(routes::kCoilEntryData);
  QVariantMap argument{{QStringLiteral("job"), QVariant::fromValue(*job_)},
                       {QStringLiteral("coilId"), QVariant::fromValue<qlonglong>(coilId)}};
  return CoilRoutePush{route, argument};
}

}  // namespace tw::coil
