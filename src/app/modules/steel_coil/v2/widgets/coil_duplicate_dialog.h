#pragma once
// The question when a scanned or read value is already on another coil of
// the job: "Cancel", "Add anyway" or "View existing coil". It cannot be
// dismissed by clicking outside it.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

class QWidget;

namespace tw::coil {

// fieldLabel names the value: "Barcode" or "Coil ID". None when the dialog
// was closed without a choice.
QCoro::Task<std::optional<CoilDuplicateChoice>> showCoilDuplicateDialog(const QWidget* context, Coil existing,
                                                                        QString fieldLabel);

}  // namespace tw::coil
