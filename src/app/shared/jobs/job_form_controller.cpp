/*
 * Holds the header texts, the name's error and the saving flag of a job form, and announces
 * changes of the error or the flag through changed(). A press starts with beginSave, which runs
 * validate, virtual so that a derived form can add checks; the derived form then writes and calls
 * endSave, without which later presses stay refused.
 */
#include "shared/jobs/job_form_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"

namespace tw {

QStringList HoldCountRange::choices() const {
  QStringList numbers;
  for (int n = first; n <= last; ++n) numbers << QString::number(n);
  return numbers;
}

QString jobWriteFailureNotice(std::exception_ptr failure, CrashLogger& crashLogger, const QString& crashLogNote,
                              const QString& logTag, const QString& noticeLeadIn) {
  crashLogger.recordHandledException(failure, captureStack(), crashLogNote);
  logWriteFailure(logTag, failure);
  return noticeLeadIn + writeFailureReason(failure);
}

JobFormController::JobFormController(QString nameRequired, NameErrorClears clears, QObject* parent)
    : QObject(parent), nameRequired_(std::move(nameRequired)), clears_(clears) {}

void JobFormController::setName(const QString& text) {
  name_ = text;
  // Emits only when a shown error goes, so ordinary typing, or a name of blanks only, sends no
  // signal.
  if (clears_ == NameErrorClears::onValidName && !nameError_.isEmpty() && !text.trimmed().isEmpty()) {
    nameError_.clear();
    Q_EMIT changed();
  }
}

void JobFormController::setHeader(const QString& name, const QString& vessel, const QString& port) {
  name_ = name;
  vessel_ = vessel;
  port_ = port;
}

bool JobFormController::hasTypedHeader() const {
  return !name_.trimmed().isEmpty() || !vessel_.trimmed().isEmpty() || !port_.trimmed().isEmpty();
}

bool JobFormController::validate() {
  nameError_ = name_.trimmed().isEmpty() ? nameRequired_ : QString();
  return nameError_.isEmpty();
}

bool JobFormController::beginSave() {
  // Tested before validate, so a second press during a save leaves the error as it is and emits
  // nothing.
  if (saving_) return false;
  if (!validate()) {
    Q_EMIT changed();
    return false;
  }
  saving_ = true;
  Q_EMIT changed();
  return true;
}

void JobFormController::endSave() {
  saving_ = false;
  Q_EMIT changed();
}

}  // namespace tw
