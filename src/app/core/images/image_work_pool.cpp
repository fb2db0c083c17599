#include "core/images/image_work_pool.h"

#include <QThreadPool>

namespace tw {

QThreadPool* imageWorkPool() {
  // Never deleted: tasks may still be queued when static objects go.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool;
    made->setObjectName(QStringLiteral("imageWorkPool"));
    made->setMaxThreadCount(kImageWorkThreads);
    made->setExpiryTimeout(-1);
    return made;
  }();
  return pool;
}

}  // namespace tw
