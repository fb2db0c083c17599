#pragma once
// The sheet in which the surveyor reviews particulars read from a document
// before they are stored: "Confirm Particulars", one field per particular
// filled with what was read (else what is stored), "Check this value" under
// the doubtful ones, a Vessel Name field only while the job has no name, and
// "Save". The sheet stores nothing; closing it without Save gives none.

#include "core/extraction/particulars_extraction.h"
#include "core/vessel_particulars/particulars_confirm_form.h"
#include "core/vessel_particulars/vessel_details.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

class QWidget;

namespace tw {

QCoro::Task<std::optional<ParticularsConfirmResult>> showParticularsConfirmSheet(
    const QWidget* screen, long long jobId, std::optional<VesselDetails> current, ParticularsExtraction extraction,
    std::optional<QString> currentVesselName);

}  // namespace tw
