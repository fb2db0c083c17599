#pragma once
// The parts of the job modules' job lists (home and past jobs) that are alike:
// the pages a list shows while it loads or after its load failed, clearing
// the cards before the list is drawn again, and the line a list of past jobs
// shows when there are none.

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace tw {

class LoadErrorPanel;

// An empty page, "loadErrorPageWidget", for the load's error panel.
QWidget* makeLoadErrorPage();
// Puts the error with its "Retry" on page, in place of the one shown before.
LoadErrorPanel* replaceLoadError(QWidget* page, const QString& error, std::function<void()> retry);

// Takes every item out of layout; its widgets leave at once and are deleted
// later (a click being handled in one of them may still be running).
void clearJobList(QVBoxLayout* layout);

// "No completed jobs yet." centred and muted, below a 48 px gap.
void addNoPastJobsLabel(QWidget* host, QVBoxLayout* layout);

}  // namespace tw
