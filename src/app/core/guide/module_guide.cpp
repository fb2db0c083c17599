#include "core/guide/module_guide.h"

namespace tw {

QString normalizedGuideQuery(const QString& query) { return query.trimmed().toLower(); }

bool GuideSection::matches(const QString& query) const {
  const QString q = normalizedGuideQuery(query);
  if (q.isEmpty()) return true;
  auto holds = [&q](const QString& text) { return text.toLower().contains(q); };
  if (holds(title) || holds(summary)) return true;
  for (const QString& step : steps) {
    if (holds(step)) return true;
  }
  if (tip && holds(*tip)) return true;
  for (const QString& keyword : keywords) {
    if (holds(keyword)) return true;
  }
  return false;
}

}  // namespace tw
