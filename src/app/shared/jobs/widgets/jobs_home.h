#pragma once
// The parts of a job module's home: "Create New Job" and "Import Job", the
// "Active Jobs" heading, a host for the job cards, the card shown when there
// are none, the gestures on a job's card, and the "Past Jobs & Reports" (with
// its completed count) and "User Guide" tiles. The module connects the
// buttons and tiles, draws its own job cards and passes in its words.

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tw {

class JobListTile;
class LoadStatePages;
struct SwipeAction;

// "Create New Job" (filled, "createJobButton") and "Import Job" (outlined,
// "importJobButton"), children of parent; minimumHeight 0 leaves their
// height to the style.
std::pair<QPushButton*, QPushButton*> makeCreateImportButtons(QWidget* parent, int minimumHeight);

struct JobsHomeList {
  QPushButton* create = nullptr;
  QPushButton* import = nullptr;
  QLabel* heading = nullptr;
  QWidget* jobsHost = nullptr;
  QVBoxLayout* jobsLayout = nullptr;
  JobListTile* pastJobs = nullptr;
  QLabel* completedCount = nullptr;
  JobListTile* userGuide = nullptr;
};

// Adds the parts to layout, as children of content, ending with a stretch.
JobsHomeList addJobsHomeList(QWidget* content, QVBoxLayout* layout);

// The card in place of the job cards when there are no active jobs.
struct NoJobsCard {
  QString frameName;
  QString labelName;
  QString text;
  bool centred = true;
};
QFrame* addNoJobsCard(QWidget* host, QVBoxLayout* layout, const NoJobsCard& card);

// A job card's gestures: swiping from the end towards the start runs remove,
// from the start towards the end lead (when given); a long press (or a right
// click) runs actions.
void attachJobCardGestures(QWidget* tile, SwipeAction remove, std::optional<SwipeAction> lead,
                           std::function<void()> actions);

// Runs reload when the screen is placed on the navigator and again whenever
// a page, dialog or sheet above it closes.
void reloadWhenShown(QWidget* screen, std::function<void()> reload);

// Shows the progress or the load's error with its "Retry"; false then, true
// when the list's content is to be drawn.
bool showLoadState(LoadStatePages* pages, bool loading, const QString& error, std::function<void()> retry);

}  // namespace tw
