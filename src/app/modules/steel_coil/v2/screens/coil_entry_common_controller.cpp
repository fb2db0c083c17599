#include "modules/steel_coil/v2/screens/coil_entry_common_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "core/photos/photo_route_arguments.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"

#include <QStringList>

namespace tw::coil {

std::optional<CoilEntryArguments> coilEntryArgumentsOf(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = arguments.toMap();
  const QVariant job = map.value(QStringLiteral("job"));
  if (job.metaType() != QMetaType::fromType<Job>()) return std::nullopt;
  return CoilEntryArguments{job.value<Job>(), integerArgument(map, QStringLiteral("coilId"))};
}

QString coilEntryTitle(const Job& job, bool editing, bool coilExists, const std::optional<long long>& sequenceNum) {
  if (editing) return sequenceNum ? QStringLiteral("Edit Coil %1").arg(*sequenceNum) : QStringLiteral("Edit Coil");
  if (!coilExists) return job.name + QStringLiteral(" · New Coil");
  return job.name + QStringLiteral(" · Coil %1").arg(sequenceNum.value_or(0));
}

QString coilEntryDiscardText(bool editing) {
  return editing ? QStringLiteral("Your unsaved edits will be lost.")
                 : QStringLiteral("This will delete the coil you just started.");
}

QString coilPhotoFolder(long long jobId, long long coilId) {
  return QStringLiteral("photos/%1/coils/%2").arg(jobId).arg(coilId);
}

QString coilEntryFailureNotice(CrashLogger& crashLogger, const QString& screen, const QString& prefix,
                               std::exception_ptr error) {
  crashLogger.recordHandledException(error, captureStack(), screen + QStringLiteral(": ") + prefix);
  return prefix + failureNoticeText(error);
}

QString coilEntryWriteFailureNotice(CrashLogger& crashLogger, const QString& screen, const QString& prefix,
                                    std::exception_ptr error) {
  crashLogger.recordHandledException(error, captureStack(), screen + QStringLiteral(": ") + prefix);
  logWriteFailure(QStringLiteral("[Coils]"), error);
  return prefix + writeFailureReason(error);
}

QString coilNamesNote(const QString& prefix, const QList<Coil>& coils) {
  QStringList names;
  for (const Coil& coil : coils) names << QStringLiteral("Coil %1").arg(coil.sequenceNum);
  return prefix + names.join(QStringLiteral(", "));
}

CaptureStatus coilEditSaveStatus(CoilRepository& coils, const QString& barcode, const std::optional<long long>& coilId,
                                 const std::optional<Job>& job, CaptureStatus loaded) {
  const QString trimmed = barcode.trimmed();
  if (trimmed.isEmpty()) return CaptureStatus::pending;
  if (job && coilId && !coils.findCoilsByBarcode(trimmed, *coilId, job->id).isEmpty()) return CaptureStatus::duplicate;
  if (loaded == CaptureStatus::pending || loaded == CaptureStatus::failed || loaded == CaptureStatus::duplicate)
    return CaptureStatus::success;
  return loaded;
}

QCoro::Task<bool> deleteCoilPhotoAt(QPointer<QObject> owner, CoilRepository& coils, QList<CoilPhoto>& photos, int index,
                                    std::function<QCoro::Task<bool>()> confirm) {
  if (index < 0 || index >= photos.size() || !confirm) co_return false;
  const CoilPhoto photo = photos.at(index);
  QCoro::Task<bool> asked = confirm();
  const bool confirmed = co_await std::move(asked);
  if (!owner || !confirmed) co_return false;
  co_await coils.deletePhoto(photo);
  if (!owner) co_return false;
  photos.removeIf([&](const CoilPhoto& p) { return p.id == photo.id; });
  co_return true;
}

QCoro::Task<bool> pickCoilIssuesInto(
    QPointer<QObject> owner, QList<SelectedIssue>& issues,
    std::function<QCoro::Task<std::optional<QList<SelectedIssue>>>(QList<SelectedIssue> current)> pick) {
  if (!pick) co_return false;
  QCoro::Task<std::optional<QList<SelectedIssue>>> picked = pick(issues);
  const std::optional<QList<SelectedIssue>> result = co_await std::move(picked);
  if (!owner || !result) co_return false;
  issues = *result;
  co_return true;
}

}  // namespace tw::coil
