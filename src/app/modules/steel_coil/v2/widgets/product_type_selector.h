#pragma once
// The CR / HR / Other choice of a coil's product type, with the "Specify
// product type *" field under Other and an optional error line. It shows the
// type it is given; a choice is reported, never a none.

#include "modules/steel_coil/v2/models/job_enums.h"
#include "modules/steel_coil/v2/widgets/extracted_field_row.h"

#include <QString>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tw::coil {

class ProductTypeSelector : public QWidget {
  Q_OBJECT
 public:
  explicit ProductTypeSelector(QWidget* parent = nullptr);

  void setProductType(std::optional<ProductType> type);
  std::optional<ProductType> productType() const { return type_; }
  void setErrorText(const std::optional<QString>& errorText);
  // The check of the Other field, run when the form is validated.
  void setOtherCheck(FieldCheck check) { otherCheck_ = std::move(check); }

  QLineEdit* otherLineEdit() const { return other_; }
  // Runs the Other check while the Other field shows; true when it passed.
  bool validate();
  // Shows a check message under the Other field (none hides it).
  void showOtherError(const std::optional<QString>& message);

 Q_SIGNALS:
  void productTypeChosen(tw::coil::ProductType type);

 protected:
  // Tab into the group with nothing chosen lands on its first choice.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<ProductType> type_;
  QButtonGroup* group_;
  QWidget* otherRow_;
  QLineEdit* other_;
  QLabel* otherError_;
  QLabel* error_;
  FieldCheck otherCheck_;
};

}  // namespace tw::coil
