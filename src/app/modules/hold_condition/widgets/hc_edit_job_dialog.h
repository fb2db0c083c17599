#pragma once
// "Edit job": the dialog that changes a hold condition job's name, vessel,
// port, survey date, purpose and number of holds. It answers true when the
// job was saved and false when it was cancelled or dismissed; while it saves,
// Esc and closing are ignored so the caller always learns the outcome.

#include "modules/hold_condition/models/hc_job.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tw {

class HcEditJobController;

// controller null: one over the program's services. The dialog takes
// ownership of the controller.
QCoro::Task<bool> showHcEditJobDialog(const QWidget* context, HcJob job, HcEditJobController* controller = nullptr);

}  // namespace tw
