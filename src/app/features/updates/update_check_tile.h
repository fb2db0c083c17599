#pragma once
// The settings screen's "Check for updates" entry: the update state as its
// subtitle, a check on tap, and "Update" while a newer version is offered.

#include "core/updates/update_status.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace tw {

class ProgressCircle;
class UpdateService;

class UpdateCheckTile : public QFrame {
  Q_OBJECT
 public:
  // onUpdate, when given, is offered only while an update is available.
  UpdateCheckTile(UpdateStatus status, bool checking, std::function<void()> onCheck,
                  std::function<void()> onUpdate = {}, QWidget* parent = nullptr);

  // The tile as the settings screen builds it: kept current with service,
  // checking with checkNow, updating through UpdateBanner::openUpdateUrl.
  static UpdateCheckTile* forService(UpdateService& service, QWidget* parent = nullptr);

  void setState(UpdateStatus status, bool checking, std::function<void()> onUpdate = {});

  // "Checking…", "Tap to check for updates", "Up to date",
  // "Version <remote> available", "Could not check for updates".
  static QString subtitleText(const UpdateStatus& status, bool checking);

  QString subtitle() const;
  bool updateIconFilled() const { return filledIcon_; }
  // While a check runs the tile ignores clicks and keys but keeps its focus.
  bool isBusy() const { return checking_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  UpdateStatus status_;
  bool checking_ = false;
  bool filledIcon_ = false;
  std::function<void()> onCheck_;
  std::function<void()> onUpdate_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  ProgressCircle* progress_;
  QPushButton* update_;
  QLabel* refresh_;
};

}  // namespace tw
