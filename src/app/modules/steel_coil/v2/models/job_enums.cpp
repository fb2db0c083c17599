#include "modules/steel_coil/v2/models/job_enums.h"

#include <stdexcept>
#include <string>

namespace tw::coil {

JobMode JobMode::fromDb(const QString& text) {
  if (auto mode = lookup(std::optional<QString>(text))) return *mode;
  throw std::invalid_argument("Unknown JobMode: " + text.toStdString());
}

JobStatus JobStatus::fromDb(const QString& text) {
  if (auto status = lookup(std::optional<QString>(text))) return *status;
  throw std::invalid_argument("Unknown JobStatus: " + text.toStdString());
}

}  // namespace tw::coil
