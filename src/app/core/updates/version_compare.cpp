#include "core/updates/version_compare.h"

#include <QStringList>

namespace tw {

std::optional<std::vector<long long>> parseVersionSegments(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  std::vector<long long> segments;
  for (const QString& piece : trimmed.split(QLatin1Char('.'))) {
    if (piece.isEmpty()) return std::nullopt;
    for (const QChar c : piece) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const long long value = piece.toLongLong(&ok);
    if (!ok) return std::nullopt;
    segments.push_back(value);
  }
  return segments;
}

std::optional<int> compareVersions(const QString& a, const QString& b) {
  const auto left = parseVersionSegments(a);
  const auto right = parseVersionSegments(b);
  if (!left || !right) return std::nullopt;
  const size_t length = std::max(left->size(), right->size());
  for (size_t i = 0; i < length; ++i) {
    const long long x = i < left->size() ? (*left)[i] : 0;
    const long long y = i < right->size() ? (*right)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace tw
