#include "platform/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace tw {

FontConfigWarmUp::FontConfigWarmUp() : thread_([]() { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() { wait(); }

void FontConfigWarmUp::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tw
