#include "modules/stowage/export/stow_doc_data.h"

namespace tw {

QString stowDocKindText(StowDocKind kind) {
  switch (kind) {
    case StowDocKind::loadingPlan: return QStringLiteral("StowDocKind.loadingPlan");
    case StowDocKind::stowagePlan: return QStringLiteral("StowDocKind.stowagePlan");
  }
  return QStringLiteral("StowDocKind.loadingPlan");
}

}  // namespace tw
