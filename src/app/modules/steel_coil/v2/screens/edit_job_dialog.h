#pragma once
// "Edit job": the core fields of a steel coil job in a dialog. True when the
// job was saved; false for "Cancel", Esc or a tap outside. While a save runs
// the dialog cannot be closed, so the caller always learns how it ended.

#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace tw {
class KitDialog;
}

namespace tw::coil {

class EditJobController;

// The dialog over a controller; it takes ownership of it.
KitDialog* makeEditJobDialog(EditJobController* controller);

QCoro::Task<bool> showEditJobDialog(const QWidget* context, Job job);

}  // namespace tw::coil
