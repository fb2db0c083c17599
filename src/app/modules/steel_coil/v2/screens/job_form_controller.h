#pragma once
// The fields a steel coil job form shares between the create screen and the
// edit dialog, without widgets: their values, the validators that run when
// the form is sent, the date picker's range and the date's display text.
// The name, vessel and port are the job kit's ("Enter a job name").

#include "modules/steel_coil/v2/repository/job_repository.h"
#include "shared/jobs/job_form_controller.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tw::coil {

class JobFormController : public tw::JobFormController {
  Q_OBJECT
 public:
  // 1 to 20, 5 for a new job.
  static constexpr HoldCountRange kHolds{1, 20, 5};
  static constexpr int kOtherTextLimit = 40;

  explicit JobFormController(QObject* parent = nullptr);

  // A name typed after a refused send clears its error once it is valid.
  void setDate(QDate date);
  // Counts outside 1..20 change nothing.
  void setHoldCount(int count);
  void setSurveyType(SurveyType type) { fields_.surveyType = type; }
  // Any type but Other also empties the other-text.
  void setDefaultProductType(std::optional<ProductType> type);
  // Cut to 40 characters; a refused empty text's error goes once one is typed.
  void setDefaultProductTypeOther(const QString& text);

  // Every field, the name, vessel and port included.
  JobFields fields() const;
  bool needsOtherText() const { return fields_.defaultProductType == ProductType::other; }

  // The other-text validator's text after the form was last sent (the
  // name's is nameError()); empty when the field passed.
  const QString& otherTextError() const { return otherError_; }

  // The local calendar date of the clock's present.
  static QDate today();
  // The picker's range: today five years back to today one year ahead
  // (29 February falls back to the 28th in a common year).
  static QDate firstPickableDate() { return today().addYears(-5); }
  static QDate lastPickableDate() { return today().addYears(1); }
  // "05/03/2026".
  static QString dateText(QDate date);

 protected:
  // Runs the name and other-text validators; true when both pass.
  bool validate() override;

  // The fields but the name, vessel and port.
  JobFields fields_;

 private:
  QString otherError_;
};

}  // namespace tw::coil
