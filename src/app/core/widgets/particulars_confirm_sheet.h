#pragma once
// The sheet in which the surveyor reviews particulars read from a document
// before they are stored: "Confirm Particulars", one field per particular
// filled with what was read (else what is stored), "Check this value" under
// the doubtful ones, a Vessel Name field only while the job has no name, and
// "Save". The sheet stores through the caller's store function, when given,
// and closes only once that stored; a failure stays on the sheet as its
// sentence above Save. Closing it without Save gives none and stores nothing.

#include "core/extraction/particulars_extraction.h"
#include "core/vessel_particulars/particulars_confirm_form.h"
#include "core/vessel_particulars/vessel_details.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

// Stores what Save hands back while the sheet is open: none when it was
// stored, else the sentence to show ("Couldn't save — …").
using ParticularsConfirmStore = std::function<std::optional<QString>(const ParticularsConfirmResult&)>;

QCoro::Task<std::optional<ParticularsConfirmResult>> showParticularsConfirmSheet(
    const QWidget* screen, long long jobId, std::optional<VesselDetails> current, ParticularsExtraction extraction,
    std::optional<QString> currentVesselName, ParticularsConfirmStore store = {});

}  // namespace tw
