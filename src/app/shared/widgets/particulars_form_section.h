#pragma once
// The collapsible "Vessel Particulars (optional)" part of the create-job
// forms: twelve fields, closed at first. The IMO number and year take digits
// only, the five numbers digits and "." (a "," is not read: "Not a number");
// what they read as is particularsFromForm's rule.
//
//   auto* particulars = new ParticularsFormSection(form);
//   column->addWidget(particulars);
//   ... controller->create(..., vesselDetailsFromForm(particulars->texts()));

#include "core/vessel_particulars/particulars_form_texts.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tw {

class ParticularsFormSection : public QWidget {
  Q_OBJECT
 public:
  explicit ParticularsFormSection(QWidget* parent = nullptr);

  ParticularsFormTexts texts() const;
  void setTexts(const ParticularsFormTexts& texts);
  // None when every field is blank; see vesselDetailsFromForm.
  std::optional<VesselDetails> vesselDetails() const { return vesselDetailsFromForm(texts()); }
  void setVesselDetails(const std::optional<VesselDetails>& details);

  // The first field saying "Not a number", in form order, with the section
  // opened so the field can be shown; null when every field is taken.
  QLineEdit* refusedField();

  bool isExpanded() const;
  void setExpanded(bool expanded);
  QPushButton* toggleButton() const { return toggle_; }

 Q_SIGNALS:
  void expandedChanged(bool expanded);

 private:
  QPushButton* toggle_;
  QWidget* body_;
  QLineEdit* imoNumber_;
  QLineEdit* callSign_;
  QLineEdit* flag_;
  QLineEdit* classification_;
  QLineEdit* owner_;
  QLineEdit* yearBuilt_;
  QLineEdit* deliveryDate_;
  QLineEdit* grossTonnage_;
  QLineEdit* netTonnage_;
  QLineEdit* dwt_;
  QLineEdit* summerDraft_;
  QLineEdit* lightship_;
};

}  // namespace tw
