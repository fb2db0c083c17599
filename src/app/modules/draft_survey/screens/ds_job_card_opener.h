#pragma once
// Every road to a draft survey job card ends the same way: whoever opened the
// card (a list tap, a copy, the new job form that gave way to it) waits for
// it to close, and when it closed asking for its job's waiting cloud update,
// has the update applied, reads its list again and opens the job afresh, or
// shows "Couldn't reload — will try again shortly" while the update still
// waits. The reopened card is followed the same way.

#include "modules/draft_survey/screens/ds_job_reopen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace tw {

class Navigator;
class Route;

// The opening page's part: applies the update held for the job, reads the
// page's list again and says what came of it. Called only while the page is
// still there.
using DsReopenAfterUpdate = std::function<QCoro::Task<DsReopenOutcome>(long long jobId)>;

// Whether a card's route result asks for the job's cloud update.
bool isDsJobCardReload(const QVariant& result);

// Pushes the job's card over page and follows it.
QCoro::Task<> openDsJobCard(QPointer<QWidget> page, DsJob job, DsReopenAfterUpdate reopen);

// Waits for card (the result of a card's route) to close; see above. Nothing
// happens once page is gone.
QCoro::Task<> followDsJobCard(QPointer<QWidget> page, QCoro::Task<QVariant> card, long long jobId,
                              DsReopenAfterUpdate reopen);

// The open card of the job on nav's stack, the topmost one; null when none.
Route* dsJobCardRoute(const Navigator& nav, long long jobId);

}  // namespace tw
