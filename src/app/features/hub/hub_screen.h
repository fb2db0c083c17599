#pragma once
// The hub, route "/": the title bar with the settings gear, the update banner
// area, and one square card per registered module (two per row) with its
// status line. The badges load when the hub is first shown and again every
// time a route above it closes.

#include "features/hub/hub_module.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tw {

class HubController;
class ModuleCard;
class ScreenFrame;
class SquareGridLayout;

class InspectionHubScreen : public QWidget {
  Q_OBJECT
 public:
  explicit InspectionHubScreen(HubModuleSource source, QWidget* parent = nullptr);

  HubController* controller() const { return controller_; }
  // Filled by the update banner; takes no space while empty.
  QWidget* updateBannerArea() const { return bannerArea_; }
  QToolButton* settingsButton() const { return settings_; }
  QList<ModuleCard*> cards() const;

 protected:
  bool event(QEvent* event) override;

 private:
  void reload();
  void render();
  void openModule(const QString& moduleId);

  HubController* controller_;
  ScreenFrame* frame_;
  QToolButton* settings_;
  QWidget* bannerArea_;
  SquareGridLayout* grid_;
  QHash<QString, QPointer<ModuleCard>> cards_;
};

}  // namespace tw
