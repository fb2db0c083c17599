#include "features/hub/hub_screen.h"

#include "core/async/tasks.h"
#include "features/hub/hub_controller.h"
#include "features/hub/module_card.h"
#include "features/settings/settings_routes.h"
#include "shell/navigator.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/square_grid_layout.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

InspectionHubScreen::InspectionHubScreen(HubModuleSource source, QWidget* parent)
    : QWidget(parent), controller_(new HubController(std::move(source), this)) {
  setObjectName(QStringLiteral("inspectionHubScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Tidewick"));
  frame_->setCenteredTitle(true);
  settings_ =
      frame_->addAction(QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("settingsButton"));
  QVBoxLayout* columnLayout = frame_->setScrollingBody(QStringLiteral("hub"), {16, 8, 16, 16}, 16);
  bannerArea_ = new QWidget(columnLayout->parentWidget());
  bannerArea_->setObjectName(QStringLiteral("updateBannerArea"));
  auto* bannerLayout = new QVBoxLayout(bannerArea_);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  bannerArea_->hide();
  columnLayout->addWidget(bannerArea_);
  grid_ = new SquareGridLayout(2, 16);
  columnLayout->addLayout(grid_);
  columnLayout->addStretch(1);

  connect(settings_, &QToolButton::clicked, this, [this]() {
    if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(routes::kSettings);
  });
  connect(controller_, &HubController::badgesChanged, this, &InspectionHubScreen::render);

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &InspectionHubScreen::reload);
  connect(aware, &RouteAwareness::nextPopped, this, &InspectionHubScreen::reload);
  render();
}

QList<ModuleCard*> InspectionHubScreen::cards() const {
  QList<ModuleCard*> out;
  for (int i = 0; i < grid_->count(); ++i) {
    if (auto* card = qobject_cast<ModuleCard*>(grid_->itemAt(i)->widget())) out << card;
  }
  return out;
}

bool InspectionHubScreen::event(QEvent* event) {
  // The list of modules is read again whenever the hub is drawn anew.
  if (event->type() == QEvent::Show) render();
  return QWidget::event(event);
}

void InspectionHubScreen::reload() { runAndForget(controller_->loadBadges()); }

void InspectionHubScreen::render() {
  const QList<HubModule> modules = controller_->modules();
  QHash<QString, QPointer<ModuleCard>> kept;
  int index = 0;
  for (const HubModule& module : modules) {
    QPointer<ModuleCard> card = cards_.value(module.id);
    if (!card) {
      card = new ModuleCard(module.id, module.title, module.icon);
      const QString id = module.id;
      connect(card, &ModuleCard::clicked, this, [this, id]() { openModule(id); });
    }
    grid_->insertWidget(index++, card);
    card->setBadge(controller_->badgeFor(module.id));
    kept.insert(module.id, card);
  }
  for (auto it = cards_.begin(); it != cards_.end(); ++it) {
    if (!kept.contains(it.key()) && it.value()) {
      grid_->removeWidget(it.value());
      it.value()->deleteLater();
    }
  }
  cards_ = std::move(kept);
}

void InspectionHubScreen::openModule(const QString& moduleId) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  for (const HubModule& module : controller_->modules()) {
    if (module.id != moduleId) continue;
    // The hub does not wait for the module's home to close.
    navigator->push(module.route, module.homeBuilder);
    return;
  }
}

}  // namespace tw
