#include "core/widgets/general_photos_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/photos/job_photo.h"
#include "core/photos/job_photos_repository.h"
#include "core/photos/photo_route_arguments.h"

#include <algorithm>
#include <climits>

namespace tw {

GeneralPhotosController::GeneralPhotosController(const QVariant& arguments, AppDatabase& database, QObject* parent)
    : QObject(parent), database_(database) {
  const int type = arguments.typeId();
  if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
    const QVariantMap map = arguments.toMap();
    const std::optional<long long> jobId = integerArgument(map, QStringLiteral("jobId"));
    const std::optional<long long> holdCount = integerArgument(map, QStringLiteral("holdCount"));
    if (jobId && holdCount) {
      jobId_ = *jobId;
      holdCount_ = static_cast<int>(std::clamp<long long>(*holdCount, INT_MIN, INT_MAX));
    }
  }
  if (!jobId_) loading_ = false;
}

GeneralPhotosController::GeneralPhotosController(const QVariant& arguments, QObject* parent)
    : GeneralPhotosController(arguments, AppDatabase::instance(), parent) {}

QString GeneralPhotosController::countText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
}

QList<GeneralPhotosController::BucketRow> GeneralPhotosController::rows() const {
  QList<BucketRow> rows;
  auto add = [&](const QString& category) {
    const int count = counts_.value(category, 0);
    rows.append({JobPhotoCategory::labelFor(category), category, count, countText(count)});
  };
  for (int hold = 1; hold <= holdCount_; ++hold) add(QStringLiteral("hold_%1").arg(hold));
  add(QString::fromLatin1(JobPhotoCategory::kGeneral));
  return rows;
}

QVariantMap GeneralPhotosController::bucketArguments(const BucketRow& row) const {
  return {{QStringLiteral("jobId"), QVariant::fromValue<qlonglong>(jobId())},
          {QStringLiteral("category"), row.category}};
}

QCoro::Task<> GeneralPhotosController::load() {
  if (!jobId_) co_return;
  try {
    counts_ = JobPhotosRepository(database_).photoCountsByCategory(*jobId_);
    loaded_ = true;
    loadError_.reset();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    ErrorHooks::reportZoneError(error, captureStack());
    if (!loaded_) loadError_ = describeException(error);
  }
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<> GeneralPhotosController::retry() {
  loading_ = true;
  loadError_.reset();
  Q_EMIT changed();
  co_await load();
}

}  // namespace tw
