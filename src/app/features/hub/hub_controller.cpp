#include "features/hub/hub_controller.h"

#include "core/async/tasks.h"

#include <QPointer>

namespace tw {

HubController::HubController(HubModuleSource source, QObject* parent) : QObject(parent), source_(std::move(source)) {}

QList<HubModule> HubController::modules() const { return source_ ? source_() : QList<HubModule>(); }

std::optional<QString> HubController::badgeFor(const QString& moduleId) const {
  return badges_.value(moduleId, std::nullopt);
}

QCoro::Task<> HubController::loadBadges() {
  QPointer<HubController> self(this);
  const quint64 generation = ++started_;
  // The counts are read on a later turn of the event loop: a load started as
  // the hub is placed must not hold up the drawing of its cards.
  co_await yieldToEventLoop();
  if (!self) co_return;
  const QList<HubModule> modules = this->modules();
  QHash<QString, std::optional<QString>> next;
  for (const HubModule& module : modules) {
    if (!module.badgeLoader) {
      next.insert(module.id, std::nullopt);
      continue;
    }
    HubModule::BadgeLoader loader = module.badgeLoader;
    std::optional<QString> badge;
    try {
      badge = co_await loader();
    } catch (...) {
      badge = std::nullopt;  // costs only this module's line
    }
    next.insert(module.id, badge);
    if (!self) co_return;
  }
  if (!self || generation != started_) co_return;
  badges_ = std::move(next);
  ++completedLoads_;
  Q_EMIT badgesChanged();
}

}  // namespace tw
