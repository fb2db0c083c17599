#pragma once
// The form in which the surveyor confirms particulars read from a document
// before they are stored: its fields in the order shown, the texts they open
// with (what was read, else what is stored) and the record its Save builds.

#include "core/extraction/particulars_extraction.h"
#include "core/vessel_particulars/particulars_field_rules.h"
#include "core/vessel_particulars/vessel_details.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tw {

struct ParticularsConfirmField {
  QString key;  // as in ParticularsExtraction::flaggedFields ("loa")
  QString label;
  ParticularsFieldKind kind;
  bool allCapitals;  // the keyboard is asked for capital letters only
};

// "vesselName" first, then the fifteen particulars (Summer Draft before
// Lightship); there is no delivery date.
const QList<ParticularsConfirmField>& particularsConfirmFields();

// Field texts by key.
using ParticularsConfirmTexts = QHash<QString, QString>;

struct ParticularsConfirmResult {
  VesselDetails details;
  // The name to fill into the job, cleaned for a one-line field
  // (cleanOutsideText); none unless the form offered the field and it holds
  // text.
  std::optional<QString> vesselName;
};

// The form asks for a vessel name only while the job has none.
bool particularsOffersVesselName(const std::optional<QString>& currentVesselName);

// Each particular's opening text: the value read, else the stored one, else
// empty (numbers as particularsNumberText, the year as its whole number). The
// vessel name takes only the name read. A number read that its field could
// not read back (a negative length in a field of digits and points) counts
// as not read here, so Save never stores it altered; it is flagged.
ParticularsConfirmTexts particularsConfirmInitialTexts(const std::optional<VesselDetails>& current,
                                                       const ParticularsExtraction& extraction);

// The keys that carry "Check this value": those the extraction flagged and
// those whose value read the form could not show.
QSet<QString> particularsConfirmFlags(const ParticularsExtraction& extraction);

// The record the form's texts make for the job: texts as typed, the year and
// the numbers read by particularsParseInt / particularsParseDouble (unreadable
// gives none); server id and delivery date come from the current record. A
// number whose text is still the one the form opened with (from current and
// extraction) keeps the figure read or stored exactly, digits the text does
// not show included; only an edited field takes its text's number.
ParticularsConfirmResult particularsConfirmResultFrom(long long jobId, const std::optional<VesselDetails>& current,
                                                      const ParticularsExtraction& extraction,
                                                      const ParticularsConfirmTexts& texts, bool offersVesselName);

}  // namespace tw
