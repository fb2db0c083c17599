#include "platform/font_config_warm_up.h"

#include <QPromise>

#include <fontconfig/fontconfig.h>

namespace tw {

FontConfigWarmUp::FontConfigWarmUp() {
  QPromise<void> promise;
  loaded_ = promise.future();
  thread_ = std::thread([promise = std::move(promise)]() mutable {
    promise.start();
    FcInit();
    promise.finish();
  });
}

FontConfigWarmUp::~FontConfigWarmUp() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tw
