/*
 * Builds a form column that opens and closes under a toggle button, and carries its texts to and
 * from ParticularsFormTexts. The constructor makes the fields in display order through one local
 * helper, which also gives the number fields their error lines. Reading and filling pass plain
 * text with no parsing here; whether a number was refused is asked of the NumberFieldCheck
 * attached to its box. The open state lives in the body widget's hidden flag, and the button's
 * checked state and arrow follow it through setExpanded.
 */
#include "shared/widgets/particulars_form_section.h"

#include "core/vessel_particulars/particulars_field_rules.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shell/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

const QString kTitle = QStringLiteral("Vessel Particulars (optional)");

// The arrow belongs to the visible text; the accessible name is the bare title, so a screen reader
// is not given the symbol.
QString toggleText(bool expanded) { return (expanded ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + kTitle; }

}  // namespace

ParticularsFormSection::ParticularsFormSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("particularsFormSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);

  toggle_ = new QPushButton(toggleText(false), this);
  toggle_->setObjectName(QStringLiteral("particularsToggleButton"));
  toggle_->setCheckable(true);
  toggle_->setAccessibleName(kTitle);
  setButtonStyle(toggle_, ButtonStyle::Text);
  toggle_->setStyleSheet(QStringLiteral("text-align: left;"));
  layout->addWidget(toggle_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("particularsBody"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // Returns the box for the caller to keep in its member. A range takes effect for a decimal
  // field; with another kind it would be ignored.
  const auto field = [this, column](const QString& label, const char* name, ParticularsFieldKind kind,
                                    std::optional<PlausibleRange> range = std::nullopt) {
    QLineEdit* edit = makeLineField(QString::fromLatin1(name), body_);
    // Numbers the form cannot read say so under their field, as does a
    // draught no ship has.
    QLabel* notANumber = nullptr;
    // The box must have its object name by now, since the error line's name is formed from it:
    // grossTonnageLineEdit gives grossTonnageNumberErrorLabel.
    if (kind == ParticularsFieldKind::digits) {
      notANumber = attachNumberCheck(edit, kParticularsDigitsFormat);
    } else if (kind == ParticularsFieldKind::decimal) {
      notANumber = range ? attachNumberCheck(edit, kCreateFormDecimalFormat, *range)
                         : attachNumberCheck(edit, kCreateFormDecimalFormat);
    }
    column->addWidget(makeFieldLabel(label, edit, body_));
    column->addWidget(edit);
    if (notANumber) column->addWidget(notANumber);
    column->addSpacing(6);
    return edit;
  };
  const ParticularsFieldKind text = ParticularsFieldKind::text;
  const ParticularsFieldKind digits = ParticularsFieldKind::digits;
  const ParticularsFieldKind decimal = ParticularsFieldKind::decimal;
  imoNumber_ = field(QStringLiteral("IMO Number"), "imoNumberLineEdit", digits);
  callSign_ = field(QStringLiteral("Call Sign"), "callSignLineEdit", text);
  flag_ = field(QStringLiteral("Flag"), "flagLineEdit", text);
  classification_ = field(QStringLiteral("Classification Society"), "classificationLineEdit", text);
  owner_ = field(QStringLiteral("Owner"), "ownerLineEdit", text);
  yearBuilt_ = field(QStringLiteral("Year Built"), "yearBuiltLineEdit", digits);
  deliveryDate_ = field(QStringLiteral("Delivery Date"), "deliveryDateLineEdit", text);
  // The hint sits right under its field, before the spacing the helper added.
  auto* hint = new QLabel(QStringLiteral("e.g. 2011 or 16-Sep-2021"), body_);
  hint->setObjectName(QStringLiteral("deliveryDateHintLabel"));
  setTextStyle(hint, TextStyle::Small);
  setTextColor(hint, colors().onSurfaceVariant);
  // The seven fields so far hold 23 items: three each, and a fourth, the error line, for the IMO
  // number and the year. The last item, index 22, is the spacing, so inserting at 23 - 1 pushes it
  // down and leaves the hint against the box.
  column->insertWidget(column->count() - 1, hint);
  grossTonnage_ = field(QStringLiteral("Gross Tonnage"), "grossTonnageLineEdit", decimal);
  netTonnage_ = field(QStringLiteral("Net Tonnage"), "netTonnageLineEdit", decimal);
  dwt_ = field(QStringLiteral("DWT"), "dwtLineEdit", decimal);
  summerDraft_ = field(QStringLiteral("Summer Draft (m)"), "summerDraftLineEdit", decimal,
                       particularsPlausibleRange(QStringLiteral("summerDraft")));
  lightship_ = field(QStringLiteral("Lightship (mt)"), "lightshipLineEdit", decimal);
  layout->addWidget(body_);
  // Hidden explicitly, so that isExpanded is false from the start and agrees with the unchecked
  // button and its closed arrow.
  body_->setVisible(false);

  connect(toggle_, &QPushButton::toggled, this, [this](bool expanded) { setExpanded(expanded); });
}

ParticularsFormTexts ParticularsFormSection::texts() const {
  ParticularsFormTexts texts;
  texts.imoNumber = imoNumber_->text();
  texts.callSign = callSign_->text();
  texts.flag = flag_->text();
  texts.classification = classification_->text();
  texts.owner = owner_->text();
  texts.yearBuilt = yearBuilt_->text();
  texts.deliveryDate = deliveryDate_->text();
  texts.grossTonnage = grossTonnage_->text();
  texts.netTonnage = netTonnage_->text();
  texts.dwt = dwt_->text();
  texts.summerDraft = summerDraft_->text();
  texts.lightship = lightship_->text();
  return texts;
}

// Overwrites all twelve fields, blanks included. QLineEdit::setText emits textChanged but not
// textEdited, so filling the form does not count as typing.
void ParticularsFormSection::setTexts(const ParticularsFormTexts& texts) {
  imoNumber_->setText(texts.imoNumber);
  callSign_->setText(texts.callSign);
  flag_->setText(texts.flag);
  classification_->setText(texts.classification);
  owner_->setText(texts.owner);
  yearBuilt_->setText(texts.yearBuilt);
  deliveryDate_->setText(texts.deliveryDate);
  grossTonnage_->setText(texts.grossTonnage);
  netTonnage_->setText(texts.netTonnage);
  dwt_->setText(texts.dwt);
  summerDraft_->setText(texts.summerDraft);
  lightship_->setText(texts.lightship);
}

// Without details, default texts overwrite the fields, so nothing of a vessel shown before
// remains.
void ParticularsFormSection::setVesselDetails(const std::optional<VesselDetails>& details) {
  setTexts(details ? formTextsFrom(details->particulars()) : ParticularsFormTexts{});
}

// Asks the seven boxes that were given a check. A form needs this besides firstRefusedNumberField,
// which passes over fields in a closed section.
QLineEdit* ParticularsFormSection::refusedField() {
  for (QLineEdit* edit : {imoNumber_, yearBuilt_, grossTonnage_, netTonnage_, dwt_, summerDraft_, lightship_}) {
    if (const NumberFieldCheck* check = NumberFieldCheck::of(edit); !check || !check->isRefused()) continue;
    setExpanded(true);
    return edit;
  }
  return nullptr;
}

// Reads the body's own hidden flag. isVisible would also be false for an open section whose form
// is not on screen yet.
bool ParticularsFormSection::isExpanded() const { return !body_->isHidden(); }

void ParticularsFormSection::setExpanded(bool expanded) {
  if (expanded == isExpanded()) return;
  // The body must change before the button: setChecked emits toggled, which calls this method
  // again, and that inner call returns at the check above because the body already agrees. With
  // the order reversed, expandedChanged would be emitted twice.
  body_->setVisible(expanded);
  toggle_->setChecked(expanded);
  toggle_->setText(toggleText(expanded));
  Q_EMIT expandedChanged(expanded);
}

}  // namespace tw
