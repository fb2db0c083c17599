#pragma once
// Settings, route "/settings": the account, the company details, cloud sync,
// backup and transfer, sign-out, the update check and the program's version,
// in one list that can be pulled down to refresh the account's identity.

#include "features/settings/settings_controller.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class ProgressCircle;
class PullToRefresh;
class ScreenFrame;
class SettingsController;
class SettingsTile;

// What the screen is built with. Each section that another part of the
// program draws or runs is a slot; an empty slot shows a quiet placeholder.
struct SettingsScreenOptions {
  std::shared_ptr<SettingsAccount> account;  // null: nobody signed in
  // The cloud sync section, heading included; placed between "Company" and
  // "Backup & transfer".
  std::function<QWidget*()> cloudSyncBlock;
  // The update check entry under "Updates".
  std::function<QWidget*()> updateTile;
  // The flows behind "Export full backup" and "Import from file", given the
  // settings screen; null leaves the entry disabled.
  std::function<QCoro::Task<>(QWidget*)> exportBackup;
  std::function<QCoro::Task<>(QWidget*)> importFromFile;
};

class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsScreen(SettingsScreenOptions options, QWidget* parent = nullptr);

  SettingsController* controller() const { return controller_; }
  PullToRefresh* pullToRefresh() const { return pull_; }

  QCoro::Task<> signOut();
  QCoro::Task<> openSignIn();

 private:
  void render();
  QCoro::Task<> refreshAccount();
  QCoro::Task<> runFlow(std::function<QCoro::Task<>(QWidget*)> flow);
  bool isOpen() const;

  SettingsScreenOptions options_;
  SettingsController* controller_;
  ScreenFrame* frame_;
  QScrollArea* scroll_;
  PullToRefresh* pull_;
  QFrame* accountCard_;
  QVBoxLayout* accountLayout_;
  QPushButton* signOut_;
  ProgressCircle* signOutCircle_;
  QLabel* version_;
};

}  // namespace tw
