#include "modules/hold_condition/screens/hc_area_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace tw {

HcAreaController::HcAreaController(AppDatabase& database, PhotoStorageService& storage, CrashLogger& crashLogger,
                                   SignedInCheck signedIn, QObject* parent)
    : QObject(parent),
      database_(database),
      storage_(storage),
      crashLogger_(crashLogger),
      signedIn_(std::move(signedIn)) {}

HcAreaController::HcAreaController(QObject* parent)
    : HcAreaController(AppDatabase::instance(), PhotoStorageService::instance(), CrashLogger::instance(),
                       programSignedInCheck(), parent) {}

bool HcAreaController::takeArgument(const QVariant& argument) {
  if (area_ || argument.metaType() != QMetaType::fromType<HcArea>()) return false;
  area_ = argument.value<HcArea>();
  Q_EMIT changed();
  return true;
}

void HcAreaController::load() {
  if (!area_) return;
  const HcArea held = *area_;
  try {
    HcAreaRepository areas(database_, storage_);
    HcFindingRepository findingRepository(database_, storage_);
    std::optional<HcArea> fresh = areas.areaById(held.id);
    std::vector<HcFinding> findings = findingRepository.listFindingsForArea(held.id);
    std::vector<long long> ids;
    ids.reserve(findings.size());
    for (const HcFinding& finding : findings) ids.push_back(finding.id);
    QMap<long long, int> counts = findingRepository.photoCountsForFindings(ids);
    const auto bucket = JobPhotosRepository(database_).photosForBucket(held.jobId, hc::areaPhotoCategory(held.id));
    if (fresh) area_ = std::move(fresh);
    findings_ = std::move(findings);
    photoCounts_ = std::move(counts);
    areaPhotoCount_ = static_cast<int>(bucket.size());
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const QString message = record(QStringLiteral("load"), std::current_exception());
    if (loading_) loadError_ = message;
  }
  Q_EMIT changed();
}

QString HcAreaController::title() const { return area_ ? area_->displayLabel() : QStringLiteral("Area"); }

bool HcAreaController::hasSummary() const {
  return area_ && (area_->overallGrade || !area_->notes.value_or(QString()).isEmpty());
}

QString HcAreaController::gradeLine() const {
  if (!area_ || !area_->overallGrade) return {};
  return QStringLiteral("Overall grade: ") + area_->overallGrade->labelText();
}

QString HcAreaController::notesText() const { return area_ ? area_->notes.value_or(QString()) : QString(); }

QString HcAreaController::issuesHeading() const { return QStringLiteral("Issues (%1)").arg(findings_.size()); }

QString HcAreaController::findingTitle(const HcFinding& finding) {
  return hcDamageTypeById(finding.damageTypeId).label;
}

QString HcAreaController::findingSubtitle(const HcFinding& finding) const {
  QStringList parts{finding.locationLabel(), finding.actionRequired.labelText()};
  if (const int photos = photoCount(finding.id); photos > 0)
    parts << QString::number(photos) + (photos == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
  return parts.join(QStringLiteral(" - "));
}

QString HcAreaController::deleteQuestion(const HcFinding& finding) {
  return QStringLiteral("Delete finding \"%1\"?").arg(findingTitle(finding));
}

QVariantMap HcAreaController::bucketArguments() const {
  if (!area_) return {};
  return {{QStringLiteral("jobId"), area_->jobId},
          {QStringLiteral("category"), hc::areaPhotoCategory(area_->id)},
          {QStringLiteral("title"), area_->displayLabel() + QStringLiteral(" Photos")}};
}

HcFindingScreenArgs HcAreaController::findingArguments(std::optional<HcFinding> finding) const {
  HcFindingScreenArgs args;
  if (area_) {
    args.jobId = area_->jobId;
    args.area = *area_;
  }
  args.finding = std::move(finding);
  return args;
}

QCoro::Task<std::optional<QString>> HcAreaController::deleteFinding(long long findingId) {
  if (!area_) co_return std::nullopt;
  QPointer<HcAreaController> self(this);
  const long long jobId = area_->jobId;
  findings_.erase(std::remove_if(findings_.begin(), findings_.end(),
                                 [findingId](const HcFinding& finding) { return finding.id == findingId; }),
                  findings_.end());
  Q_EMIT changed();
  HcFindingRepository findings(database_, storage_);
  std::exception_ptr error;
  try {
    co_await findings.deleteFinding(findingId, jobId);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  std::optional<QString> failure;
  if (error) failure = QStringLiteral("Could not delete finding: ") + recordWrite(QStringLiteral("delete"), error);
  load();
  co_return failure;
}

std::optional<QString> HcAreaController::updateGradeAndNotes(std::optional<HcOverallGrade> grade,
                                                             const QString& notes) {
  if (!area_) return std::nullopt;
  try {
    HcAreaRepository(database_, storage_).updateGradeAndNotes(area_->id, grade, notes);
  } catch (...) {
    return QString::fromUtf8(kCouldNotSavePrefix) +
           recordWrite(QStringLiteral("grade update"), std::current_exception());
  }
  load();
  return std::nullopt;
}

QString HcAreaController::record(const QString& what, std::exception_ptr error) {
  crashLogger_.recordHandledException(error, captureStack(),
                                      QStringLiteral("Hold condition area: ") + what + QStringLiteral(" failed"));
  return describeException(error);
}

QString HcAreaController::recordWrite(const QString& what, std::exception_ptr error) {
  record(what, error);
  logWriteFailure(QStringLiteral("[HoldCondition]"), error);
  return writeFailureReason(error);
}

}  // namespace tw
