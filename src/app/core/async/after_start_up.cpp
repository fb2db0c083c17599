#include "core/async/after_start_up.h"

#include <QTimer>

namespace tw {

AfterStartUp& AfterStartUp::instance() {
  static AfterStartUp queue;
  return queue;
}

void AfterStartUp::queue(QObject* context, std::function<void()> work) {
  if (!context || !work) return;
  Item item{context, std::move(work)};
  if (finished_) {
    post(item);
    return;
  }
  queued_.append(std::move(item));
}

void AfterStartUp::finish() {
  if (finished_) return;
  finished_ = true;
  const QList<Item> items = std::move(queued_);
  queued_.clear();
  for (const Item& item : items) post(item);
}

void AfterStartUp::post(const Item& item) {
  if (!item.context) return;
  QTimer::singleShot(0, item.context.data(), item.work);
}

}  // namespace tw
