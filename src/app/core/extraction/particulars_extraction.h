#pragma once
// Vessel particulars read from a photographed document by the extraction
// server, and their checks: an IMO number with a wrong check digit is
// dropped, implausible values are kept but flagged for the confirm sheet.

#include <QSet>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tw {

// Units and meanings as in VesselParticulars; the vessel's name is carried
// too (the job keeps it in its own row); there is no delivery date.
struct ParticularsExtraction {
  std::optional<QString> vesselName;
  std::optional<QString> imoNumber;
  std::optional<QString> callSign;
  std::optional<QString> flag;
  std::optional<QString> classification;
  std::optional<QString> owner;
  std::optional<long long> yearBuilt;
  std::optional<double> loa;
  std::optional<double> lbp;
  std::optional<double> beam;
  std::optional<double> depthMoulded;
  std::optional<double> grossTonnage;
  std::optional<double> netTonnage;
  std::optional<double> dwt;
  std::optional<double> summerDraft;
  std::optional<double> lightship;
  // Names of the fields above whose values look implausible ("loa", "dwt").
  QSet<QString> flaggedFields;

  bool operator==(const ParticularsExtraction&) const = default;
};

// The reply's "extracted" object read key by key ("vessel_name",
// "imo_number", ... "lightship"): texts cleaned for a one-line field and cut
// to its length (cleanOutsideText; blank or not a string gives none), numbers as reals, the year truncated toward zero;
// a value of another JSON type gives none. The flagged set is empty.
ParticularsExtraction mapParticularsPayload(const nlohmann::ordered_json& extracted);

// Seven digits, 5000000 to 9999999, whose last digit is the weighted sum
// 7·d1 + 6·d2 + ... + 2·d6 modulo 10.
bool isValidImoNumber(const QString& text);

// The extraction with an invalid IMO number removed and the failed
// cross-checks and out-of-range values (a value that is not a finite number
// included) added to the flagged set; no other value changes.
ParticularsExtraction validateParticulars(const ParticularsExtraction& extraction);

}  // namespace tw
