#include "core/database/sql_lists.h"

#include <QStringList>

namespace tw {

QString sqlPlaceholders(std::size_t count) {
  QStringList marks;
  for (std::size_t i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

}  // namespace tw
