#pragma once
// The module's small dialogs: a message with one "OK" (summaries and
// refusals), and the sheet that asks which bucket captured photos go to.

#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace tw::coil {

// A title, a text and a filled "OK"; completes when closed.
QCoro::Task<> showOkDialog(const QWidget* context, DialogText text);

// "Capture photo to:" with one row per bucket and "Cancel"; the chosen
// bucket's category, or none.
QCoro::Task<std::optional<QString>> showCaptureTargetSheet(const QWidget* context, QList<CaptureBucket> buckets);

}  // namespace tw::coil
