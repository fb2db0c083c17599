#pragma once
// "/settings/cloud-sync/recently-deleted": the account's cloud jobs deleted
// in the last 30 days, one card each with a restore button.

#include <QWidget>

namespace tw {

class RecentlyDeletedController;
class ScreenFrame;
class SyncEngine;

class RecentlyDeletedScreen : public QWidget {
  Q_OBJECT
 public:
  // engine null: SyncEngine::instance().
  explicit RecentlyDeletedScreen(SyncEngine* engine = nullptr, QWidget* parent = nullptr);

  RecentlyDeletedController* controller() const { return controller_; }

 private:
  void render();
  void restore(const QString& jobUuid);

  RecentlyDeletedController* controller_;
  ScreenFrame* frame_;
};

}  // namespace tw
