#include "modules/draft_survey/models/ds_enums.h"

#include <stdexcept>
#include <string>

namespace tw {

DsJobStatus DsJobStatus::fromDb(std::string_view text) {
  if (auto status = lookup(text)) return *status;
  throw std::invalid_argument("Unknown DsJobStatus: " + std::string(text));
}

}  // namespace tw
