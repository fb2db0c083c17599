#include "modules/stowage/models/stow_enums.h"

namespace tw {

QString StowJobStatus::text() const { return QStringLiteral("StowJobStatus.") + codeText(); }

QString StowDataset::text() const {
  return value_ == plan ? QStringLiteral("StowDataset.plan") : QStringLiteral("StowDataset.finalData");
}

QString StowUnitSystem::text() const { return QStringLiteral("StowUnitSystem.") + codeText(); }

}  // namespace tw
