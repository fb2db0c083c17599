#pragma once
// The hub's state without widgets: the modules to show and the badge map
// (module id -> status line or none), filled by loadBadges().

#include "features/hub/hub_module.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QObject>

#include <optional>

namespace tw {

class HubController : public QObject {
  Q_OBJECT
 public:
  explicit HubController(HubModuleSource source, QObject* parent = nullptr);

  QList<HubModule> modules() const;
  // The status line of a module; none before the first load, for a module
  // without a loader, a loader that gave none, or one that failed.
  std::optional<QString> badgeFor(const QString& moduleId) const;
  int completedLoads() const { return completedLoads_; }

  // Runs every module's badge loader, one after another in order, from the
  // next turn of the event loop (so that the cards are drawn first); a failing
  // loader gives none for its own module only. When all have answered and
  // the controller still exists, the map is replaced and badgesChanged()
  // emitted. Only the most recently started load is applied, so stale
  // counts never overwrite fresh ones.
  QCoro::Task<> loadBadges();

 Q_SIGNALS:
  void badgesChanged();

 private:
  HubModuleSource source_;
  QHash<QString, std::optional<QString>> badges_;
  quint64 started_ = 0;
  int completedLoads_ = 0;
};

}  // namespace tw
