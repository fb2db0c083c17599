#pragma once
// The draft survey home's note that the sync engine merged edits two devices
// made to the same jobs, or kept a job deleted here because another device
// changed it afterwards: a merge icon, a sentence naming the jobs and "OK",
// which runs the acknowledge action. Redrawn whenever the sync state
// notifies; takes no room while there is no notice.

#include "core/sync/sync_state.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace tw {

class DsMergedChangesBanner : public QFrame {
  Q_OBJECT
 public:
  DsMergedChangesBanner(SyncState& state, std::function<void()> acknowledge, QWidget* parent = nullptr);

  // "Changes merged on n job(s) — <vessels>. Both devices had edits; everything
  // is in the entry history." for merged notices, then "Delete undone on n
  // job(s) — <vessels>. It was (They were) changed on another device and
  // kept." for jobs kept after a delete.
  static QString sentence(const std::vector<ConflictNotice>& notices);

  QString text() const;

 private:
  void render();

  QPointer<SyncState> state_;
  std::function<void()> acknowledge_;
  QLabel* text_;
  QPushButton* ok_;
};

}  // namespace tw
