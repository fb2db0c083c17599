#pragma once
// The settings screen's "Cloud sync" section: the account's switch, the
// recently deleted entry while sync is on, and "Delete all my cloud data"
// once sync was ever on; without a known account, one line saying how to
// get one.

#include "features/settings/cloud_sync_settings_controller.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QVBoxLayout;

namespace tw {

class CloudSyncSettingsBlock : public QWidget {
  Q_OBJECT
 public:
  explicit CloudSyncSettingsBlock(CloudSyncSettingsController::Options options = {}, QWidget* parent = nullptr);

  CloudSyncSettingsController* controller() const { return controller_; }

 private:
  void render();
  void toggle(bool on);
  void confirmDeleteAll();

  CloudSyncSettingsController* controller_;
  QVBoxLayout* cardLayout_;
  QFrame* card_;
};

}  // namespace tw
