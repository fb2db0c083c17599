#include "modules/steel_coil/v2/screens/job_form_controller.h"

#include "core/utils/clock.h"
#include "core/utils/outside_text.h"

#include <QDateTime>

namespace tw::coil {

JobFormController::JobFormController(QObject* parent)
    : tw::JobFormController(QStringLiteral("Enter a job name"), NameErrorClears::onValidName, parent) {}

JobFields JobFormController::fields() const {
  JobFields fields = fields_;
  fields.name = name();
  fields.vessel = vessel();
  fields.port = port();
  return fields;
}

void JobFormController::setDate(QDate date) {
  if (!date.isValid() || date == fields_.date) return;
  fields_.date = date;
  Q_EMIT changed();
}

void JobFormController::setHoldCount(int count) {
  if (!kHolds.contains(count)) return;
  fields_.holdCount = count;
}

void JobFormController::setDefaultProductType(std::optional<ProductType> type) {
  fields_.defaultProductType = type;
  if (type != ProductType::other) fields_.defaultProductTypeOther.clear();
  Q_EMIT changed();
}

void JobFormController::setDefaultProductTypeOther(const QString& text) {
  // Cut on a character boundary, so a flag or an emoji at the limit is kept
  // whole or left out, never split.
  fields_.defaultProductTypeOther = cutAtCharacterBoundary(text, kOtherTextLimit);
  if (!otherError_.isEmpty() && !fields_.defaultProductTypeOther.trimmed().isEmpty()) {
    otherError_.clear();
    Q_EMIT changed();
  }
}

bool JobFormController::validate() {
  const bool named = tw::JobFormController::validate();
  otherError_ = needsOtherText() && fields_.defaultProductTypeOther.trimmed().isEmpty()
                    ? QStringLiteral("Enter the product type")
                    : QString();
  return named && otherError_.isEmpty();
}

QDate JobFormController::today() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current()->now().time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).date();
}

QString JobFormController::dateText(QDate date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace tw::coil
