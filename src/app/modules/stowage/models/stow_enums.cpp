#include "modules/stowage/models/stow_enums.h"

#include <stdexcept>
#include <string>

namespace tw {

StowJobStatus StowJobStatus::fromDb(std::string_view text) {
  if (auto status = lookup(text)) return *status;
  throw std::invalid_argument("Unknown StowJobStatus: " + std::string(text));
}

QString StowJobStatus::text() const { return QStringLiteral("StowJobStatus.") + codeText(); }

QString StowDataset::text() const {
  return value_ == plan ? QStringLiteral("StowDataset.plan") : QStringLiteral("StowDataset.finalData");
}

QString StowUnitSystem::text() const { return QStringLiteral("StowUnitSystem.") + codeText(); }

}  // namespace tw
