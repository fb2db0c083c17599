#pragma once
// The twelve particulars a create-job form asks for, as the surveyor typed
// them, and their reading into a particulars record.

#include "core/vessel_particulars/vessel_details.h"
#include "shared/input/typed_number.h"

#include <QString>

namespace tw {

struct ParticularsFormTexts {
  QString imoNumber{};
  QString callSign{};
  QString flag{};
  QString classification{};
  QString owner{};
  QString yearBuilt{};
  QString deliveryDate{};
  QString grossTonnage{};
  QString netTonnage{};
  QString dwt{};
  QString summerDraft{};
  QString lightship{};

  bool operator==(const ParticularsFormTexts&) const = default;
};

// How the create-job forms read their decimal particulars: a point marks the
// decimals, a "," makes the text no number.
inline constexpr NumberFormat kCreateFormDecimalFormat{NumberFieldKind::Decimal, CommaReading::NotRead};

// Texts are handed over as typed (the repository trims them); a blank text is
// none, so an untouched form gives an empty record. The year is the trimmed
// text read as a whole number and the five numbers the trimmed text read
// with a point as the decimal mark ("12,5" and "12,000" are none). LOA, LBP,
// beam and moulded depth are not on the form and stay none.
VesselParticulars particularsFromForm(const ParticularsFormTexts& texts);

// The form's texts for a stored record (numbers as particularsNumberText).
ParticularsFormTexts formTextsFrom(const VesselParticulars& particulars);

// The record a form hands to a create-job call: none when every field is
// blank, otherwise the particulars for job id 0 (the repository sets the real
// one) under a new server id.
std::optional<VesselDetails> vesselDetailsFromForm(const ParticularsFormTexts& texts);

}  // namespace tw
