#pragma once
// The banner above the job card's body while a cloud update of the open job
// waits: "Updated on <device> — reload to see the changes" with "Later",
// which puts this update off, and "Reload", which runs the card's reload.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QFrame;

namespace tw {

class SyncState;
struct PendingUpdate;

class DsSyncBanners : public QWidget {
  Q_OBJECT
 public:
  DsSyncBanners(QWidget* body, std::function<void()> reload, SyncState* state = nullptr, QWidget* parent = nullptr);
  ~DsSyncBanners() override;

  void setJobId(std::optional<long long> jobId);
  bool isBannerShown() const;

  void render();

 private:
  SyncState& state_;
  std::function<void()> reload_;
  std::optional<long long> jobId_;
  std::unique_ptr<PendingUpdate> putOff_;
  QFrame* banner_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace tw
