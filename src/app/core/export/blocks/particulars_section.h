#pragma once
// The vessel's particulars as printed in the reports: a two-column table of
// fifteen label and value rows under the heading "Vessel Particulars". A
// value that is missing prints "[fill]", so the surveyor sees what to
// complete by hand. The vessel's name is not a row (it lives on the job).

#include "core/vessel_particulars/vessel_details.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

struct ParticularRow {
  QString label;
  std::optional<QString> value;  // as printed, units included; none: "[fill]"

  bool operator==(const ParticularRow&) const = default;
};

// The fifteen rows, always in the same order; every value none without a
// record. Numbers in their shortest text ("200", "199.9", "5e-7") with " m"
// or " mt" where the quantity has a unit; the delivery date is not printed.
QList<ParticularRow> particularRowsFor(const std::optional<VesselDetails>& details);

// The heading, one bordered table of the rows (3000 and 6000 dxa, labels
// bold) and an empty paragraph.
QString particularsSection(const QList<ParticularRow>& rows);

}  // namespace tw
