/*
 * Holds what one job's card shows and carries out its actions on the database. takeArgument()
 * supplies the job and comes first; load() then reads the stored job with its counts and
 * particulars and announces them with one changed(). The target methods turn the held job into a
 * route and its argument, and give none while there is no job. Adding photos and reactivating
 * write first and then call load(), whereas complete() only writes. Repositories are made anew for
 * each operation over the shared database, and a failed status change comes back as a notice text
 * instead of an exception.
 */
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/images/image_readability.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photo.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "core/widgets/photo_routes.h"
#include "features/auth/auth_routes.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "shared/jobs/jobs_home_controller.h"

#include <QPointer>
#include <QVariantMap>

namespace tw::coil {
namespace {

// Used in two places that must agree: load() leaves this category out of the photo count, and
// particularsTarget() passes it on with the route.
const QString kParticularsBucket = QStringLiteral("coil_particulars");

// A missing text, an empty one and one of spaces only all count as blank.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// The database, storage and importer are kept as references, so they must outlive the controller.
CoilJobCardController::CoilJobCardController(AppDatabase& database, PhotoStorageService& storage,
                                             BulkImportService& importer, SignedIn signedIn, QObject* parent)
    : QObject(parent), database_(database), storage_(storage), importer_(importer), signedIn_(std::move(signedIn)) {}

// Sign-in is passed as a function, not as a value, so each check sees the state of that moment.
CoilJobCardController::CoilJobCardController(QObject* parent)
    : CoilJobCardController(
          AppDatabase::instance(), PhotoStorageService::instance(), BulkImportService::instance(),
          [] { return AuthService::instance().isSignedIn(); }, parent) {}

// Once a job is held, a further call changes nothing and emits nothing. The type must be exactly
// Job, so an empty QVariant is refused too, which ends loading and emits changed(). When a job is
// accepted, loading_ stays true until load() has finished.
bool CoilJobCardController::takeArgument(const QVariant& argument) {
  if (job_) return false;
  if (argument.metaType() != QMetaType::fromType<Job>()) {
    loading_ = false;
    Q_EMIT changed();
    return false;
  }
  job_ = argument.value<Job>();
  return true;
}

// Everything is read into locals first and the members are assigned only at the end. An exception
// from one of the reads therefore leaves the earlier state complete, not half replaced.
QCoro::Task<> CoilJobCardController::load() {
  if (!job_) co_return;
  VesselDetailsRepository details(database_);
  JobRepository jobs(database_, JobIdentity::shared(), details);
  std::optional<Job> job = jobs.getJobById(job_->id);
  // The job is gone from the database: the held copy and the earlier counts stay, and only the
  // loading state ends.
  if (!job) {
    loading_ = false;
    Q_EMIT changed();
    co_return;
  }
  const int coils = jobs.countCoilsForJob(job->id);
  int photos = 0;
  // With 3 photos in "hold_1", 2 in "general" and 4 in the particulars bucket, the count becomes
  // 5.
  const QMap<QString, int> counts = JobPhotosRepository(database_, storage_).photoCountsByCategory(job->id);
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.key() != kParticularsBucket) photos += it.value();
  std::optional<VesselDetails> particulars = details.forJob(job->id);
  // Must follow the reads above, which still use job->id; the move hands the job's contents over
  // to job_.
  job_ = std::move(job);
  coilCount_ = coils;
  photoCount_ = photos;
  particulars_ = std::move(particulars);
  loading_ = false;
  Q_EMIT changed();
}

// A stored record is not enough, since one with nothing filled in counts as having no particulars.
// A particular added to VesselDetails has to be added here as well, or a record holding only that
// one would pass for empty.
bool CoilJobCardController::hasParticulars() const {
  if (!particulars_) return false;
  const VesselDetails& d = *particulars_;
  const bool texts = !blank(d.imoNumber()) || !blank(d.callSign()) || !blank(d.flag()) || !blank(d.classification()) ||
                     !blank(d.owner()) || !blank(d.deliveryDate());
  const bool numbers = d.yearBuilt() || d.loa() || d.lbp() || d.beam() || d.depthMoulded() || d.grossTonnage() ||
                       d.netTonnage() || d.dwt() || d.summerDraft() || d.lightship();
  return texts || numbers;
}

// With only one of the two present no separator appears: vessel "A" and a blank port give "A".
// Trimming is used just for the blank test, so the text itself is shown as stored.
QString CoilJobCardController::subtitle() const {
  if (!job_) return {};
  QStringList parts;
  if (!blank(job_->vessel)) parts << *job_->vessel;
  if (!blank(job_->port)) parts << *job_->port;
  return parts.join(QStringLiteral(" - "));
}

// No value means the caller may go on. A controller built without a sign-in function counts as
// signed out.
std::optional<CoilRoutePush> CoilJobCardController::signInRequired() const {
  if (signedIn_ && signedIn_()) return std::nullopt;
  return CoilRoutePush{QString(routes::kLogin), QVariant()};
}

// While signed out the login route takes the place of the entry route, and the job is not passed
// along. Data mode leads to the data entry; any other mode leads to the barcode entry.
std::optional<CoilRoutePush> CoilJobCardController::addCoilTarget() const {
  if (!job_) return std::nullopt;
  if (auto login = signInRequired()) return login;
  const QString route =
      job_->mode == JobMode::data ? QString(routes::kCoilEntryData) : QString(routes::kCoilEntryBarcode);
  // The coilId key is present but without a value, so no existing coil is named.
  const QVariantMap argument{{QStringLiteral("job"), QVariant::fromValue(*job_)},
                             {QStringLiteral("coilId"), QVariant()}};
  return CoilRoutePush{route, argument};
}

// Gives its route without a sign-in check, as the photos and particulars targets do.
std::optional<CoilRoutePush> CoilJobCardController::coilListTarget() const {
  if (!job_) return std::nullopt;
  return CoilRoutePush{QString(routes::kCoilList), QVariant::fromValue(*job_)};
}

std::optional<CoilRoutePush> CoilJobCardController::photosTarget() const {
  if (!job_) return std::nullopt;
  // The id is stored explicitly as qlonglong, so the type inside the variant does not depend on
  // how Job declares it.
  const QVariantMap argument{{QStringLiteral("jobId"), QVariant::fromValue<qlonglong>(job_->id)},
                             {QStringLiteral("holdCount"), job_->holdCount}};
  return CoilRoutePush{QString(routes::kJobPhotos), argument};
}

std::optional<CoilRoutePush> CoilJobCardController::particularsTarget() const {
  if (!job_) return std::nullopt;
  const QVariantMap argument{{QStringLiteral("jobId"), QVariant::fromValue<qlonglong>(job_->id)},
                             {QStringLiteral("category"), kParticularsBucket}};
  return CoilRoutePush{QString(routes::kParticulars), argument};
}

// A hold count of 2 gives "hold_1", "hold_2" and "general"; a count of 0 leaves "general" alone. A
// category without photos is missing from the counts and shows 0.
QList<CaptureBucket> CoilJobCardController::captureBuckets() const {
  QList<CaptureBucket> buckets;
  if (!job_) return buckets;
  const QMap<QString, int> counts = JobPhotosRepository(database_, storage_).photoCountsByCategory(job_->id);
  QStringList categories;
  for (int hold = 1; hold <= job_->holdCount; ++hold) categories << QStringLiteral("hold_") + QString::number(hold);
  categories << QStringLiteral("general");
  for (const QString& category : categories)
    buckets.append(CaptureBucket{category, JobPhotoCategory::labelFor(category), counts.value(category)});
  return buckets;
}

QString CoilJobCardController::photoCountText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
}

// Job 42 with "hold_2" gives "photos/42/job/hold_2". Without a job the id part is 0.
QString CoilJobCardController::captureFolder(const QString& category) const {
  return QStringLiteral("photos/") + QString::number(job_ ? job_->id : 0) + QStringLiteral("/job/") + category;
}

QCoro::Task<> CoilJobCardController::addCapturedPhotos(QString category, QStringList paths) {
  if (!job_ || paths.isEmpty()) co_return;
  JobPhotosRepository photos(database_, storage_);
  for (const QString& path : paths) photos.insertPhoto(job_->id, category, path);
  // Reads the count again instead of adding the number of paths, so photos put in the particulars
  // bucket stay out of it.
  co_await load();
}

// The limit is tested before the question, or 1001 photos would only be asked about. So 500 goes
// ahead, 501 and 1000 ask first, and 1001 is too many.
ImportAllowance CoilJobCardController::importAllowance(int pickedCount) {
  if (pickedCount <= 0) return ImportAllowance::nothing;
  if (pickedCount > kImportLimit) return ImportAllowance::tooMany;
  if (pickedCount > kQuestionAbove) return ImportAllowance::askFirst;
  return ImportAllowance::go;
}

// The 1000 in the text is written out, so it must be changed together with kImportLimit.
DialogText CoilJobCardController::tooManyPhotos(int pickedCount) {
  return {
      QStringLiteral("Too many photos"),
      QStringLiteral("You've selected %1. Maximum 1000 per import. Pick fewer or import in batches.").arg(pickedCount)};
}

// The 500 in the text must likewise follow kQuestionAbove.
DialogText CoilJobCardController::askBeforeImport(int pickedCount) {
  return {QStringLiteral("Import %1 photos?").arg(pickedCount),
          QStringLiteral("Importing more than 500 photos may use significant storage and take a while. Continue?")};
}

// A job must be held when this is called, and the progress object must live until the import ends.
// The job is copied, so a load() that replaces job_ meanwhile does not affect a running import.
QCoro::Task<BulkImportResult> CoilJobCardController::importLabels(BatchProgressNotifier& progress, QStringList paths) {
  const Job job = *job_;
  co_return co_await importer_.importImages(job, progress, std::move(paths));
}

namespace {

// " "notes.jpg" is not a readable image and was not added." for the refused
// images, in the words every photo intake uses; empty for none.
QString refusedImagesText(const QStringList& refused) {
  if (refused.isEmpty()) return {};
  // The leading space and the full stop let the result be appended straight to a finished
  // sentence.
  return QLatin1Char(' ') + unreadableImagesNotice(refused) + QLatin1Char('.');
}

}  // namespace

// Cancelling is tested first because its counts cover only part of the run. The refused images are
// included in r.failed, so the two branches for no failures need no text about them.
DialogText CoilJobCardController::importSummary(const BulkImportResult& r) {
  const QString refused = refusedImagesText(r.refused);
  if (r.cancelled)
    return {QStringLiteral("Cancelled"),
            QStringLiteral("Cancelled. Imported %1 of %2 photos so far.").arg(r.succeeded).arg(r.total) + refused};
  if (r.failed == 0 && r.total == 1) return {QStringLiteral("Import complete"), QStringLiteral("Imported the photo.")};
  if (r.failed == 0) return {QStringLiteral("Import complete"), QStringLiteral("Imported all %1 photos.").arg(r.total)};
  // Failures other than the refused images.
  const int otherFailed = r.failed - static_cast<int>(r.refused.size());
  // With 10 photos, 7 imported, 3 failed and 1 of those refused, the text reads "Imported 7 of 10
  // photos.", then the refused image, then "2 could not be imported." When all failures were
  // refusals, this part stays empty.
  const QString failedText =
      otherFailed > 0 ? QStringLiteral(" %1 could not be imported.").arg(otherFailed) : QString();
  if (r.succeeded > 0)
    return {QStringLiteral("Import complete"),
            QStringLiteral("Imported %1 of %2 photos.").arg(r.succeeded).arg(r.total) + refused + failedText};
  // Nothing came in: the other failures are counted only beside refused ones.
  return {QStringLiteral("Import failed"),
          QStringLiteral("Could not import any photos.") + refused + (refused.isEmpty() ? QString() : failedText)};
}

DialogText CoilJobCardController::completeQuestion() const {
  return {completeJobQuestion(job_ ? job_->name : QString()),
          QStringLiteral("The job moves to Past Jobs. You can reactivate it later if more work is needed.")};
}

namespace {

// The notice of a status change that was not stored, after logging it.
QString statusNotStored(std::exception_ptr error) {
  // Call this from a catch block, where std::current_exception() holds the error. The technical
  // detail goes to the log and the error hook, and only the user's wording is returned.
  logWriteFailure(QStringLiteral("[Coils]"), error);
  ErrorHooks::reportZoneError(error, captureStack());
  return userMessageForWriteFailure(error);
}

}  // namespace

// No value is returned both when the status was stored and when no job is held. The held job is
// not updated, so isCompleted() keeps its earlier answer until a load().
std::optional<QString> CoilJobCardController::complete() {
  if (!job_) return std::nullopt;
  try {
    VesselDetailsRepository details(database_);
    JobRepository(database_, JobIdentity::shared(), details).setStatus(job_->id, JobStatus::completed);
  } catch (...) {
    return statusNotStored(std::current_exception());
  }
  return std::nullopt;
}

QCoro::Task<QString> CoilJobCardController::reactivate() {
  if (!job_) co_return QString();
  try {
    VesselDetailsRepository details(database_);
    JobRepository(database_, JobIdentity::shared(), details).setStatus(job_->id, JobStatus::active);
  } catch (...) {
    co_return statusNotStored(std::current_exception());
  }
  // Kept outside the try block, so a failure while reading is not reported as a status that could
  // not be stored; it goes on to the caller.
  co_await load();
  co_return QStringLiteral("Job reactivated");
}

}  // namespace tw::coil
