#include "core/sync/sync_error_code.h"

namespace tw {

std::optional<SyncErrorCode> SyncErrorCode::parse(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const qsizetype colon = text->indexOf(QLatin1Char(':'));
  if (colon < 0) return SyncErrorCode{*text, std::nullopt};
  return SyncErrorCode{text->left(colon), text->mid(colon + 1)};
}

QString SyncErrorCode::encode() const { return hash ? code + QLatin1Char(':') + *hash : code; }

bool SyncErrorCode::permanent() const { return code == QLatin1String(kTooLarge) || code == QLatin1String(kBadBundle); }

}  // namespace tw
