#pragma once
// The body of a module's home (hold condition, draft survey) below its status
// line: "Create New Job", "Import Job", the "Active Jobs" heading, a host for
// the job cards, and the "Past Jobs & Reports" (with its completed count) and
// "User Guide" tiles. The caller connects the buttons and tiles and fills the
// cards.

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tw {

class HcListTile;

struct JobsHomeList {
  QPushButton* create = nullptr;
  QPushButton* import = nullptr;
  QLabel* heading = nullptr;
  QWidget* jobsHost = nullptr;
  QVBoxLayout* jobsLayout = nullptr;
  HcListTile* pastJobs = nullptr;
  QLabel* completedCount = nullptr;
  HcListTile* userGuide = nullptr;
};

// Adds the parts to layout, as children of content, ending with a stretch.
JobsHomeList addJobsHomeList(QWidget* content, QVBoxLayout* layout);

}  // namespace tw
