#pragma once
// The parts of the job modules' job lists (home and past jobs) that are alike:
// the pages a list shows while it loads or after its load failed, clearing
// the cards before the list is drawn again, and the line a list of past jobs
// shows when there are none.

// The error page's two helpers (makeLoadErrorPage, replaceLoadError) are the
// ones LoadStatePages builds on.
#include "shared/widgets/load_state_pages.h"

class QVBoxLayout;
class QWidget;

namespace tw {

// Takes every item out of layout; its widgets leave at once and are deleted
// later (a click being handled in one of them may still be running).
void clearJobList(QVBoxLayout* layout);

// "No completed jobs yet." centred and muted, below a 48 px gap.
void addNoPastJobsLabel(QWidget* host, QVBoxLayout* layout);

}  // namespace tw
