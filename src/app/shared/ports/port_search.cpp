#include "shared/ports/port_search.h"

#include "shared/ports/port_aliases.h"

#include <QVarLengthArray>

namespace tw {

namespace {

// Lower-cased comparison as QString::toLower() would give it. Text that is
// all ASCII (nearly every port) is compared in place without allocating.
bool isAscii(QStringView text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool matchesAt(QStringView text, qsizetype at, QStringView lowerQuery) {
  for (qsizetype i = 0; i < lowerQuery.size(); ++i) {
    if (asciiLower(text[at + i].unicode()) != lowerQuery[i].unicode()) return false;
  }
  return true;
}

bool lowerStartsWith(const QString& text, QStringView lowerQuery) {
  if (!isAscii(text)) return text.toLower().startsWith(lowerQuery);
  return text.size() >= lowerQuery.size() && matchesAt(text, 0, lowerQuery);
}

bool lowerContains(const QString& text, QStringView lowerQuery) {
  if (!isAscii(text)) return text.toLower().contains(lowerQuery);
  for (qsizetype at = 0; at + lowerQuery.size() <= text.size(); ++at) {
    if (matchesAt(text, at, lowerQuery)) return true;
  }
  return false;
}

}  // namespace

QList<Port> searchPorts(const QString& query, const QList<Port>& ports, int limit) {
  const QString q = query.trimmed().toLower();
  if (q.size() < 2 || limit < 1) return {};

  // Codes that have an alias starting with the query (pass 2).
  QVarLengthArray<QString, 4> aliasCodes;
  for (auto it = aliasKeysByCode().cbegin(); it != aliasKeysByCode().cend(); ++it) {
    for (const QString& alias : it.value()) {
      if (alias.startsWith(q)) {
        aliasCodes.append(it.key());
        break;
      }
    }
  }

  QList<Port> result;
  QVarLengthArray<QString, 16> taken;
  auto runPass = [&](auto&& test) {
    if (result.size() >= limit) return;
    for (const Port& port : ports) {
      if (!test(port) || taken.contains(port.code)) continue;
      taken.append(port.code);
      result.append(port);
      if (result.size() >= limit) return;
    }
  };
  runPass([&](const Port& p) { return lowerStartsWith(p.name, q); });
  if (!aliasCodes.isEmpty()) {
    runPass([&](const Port& p) { return aliasCodes.contains(p.code); });
  }
  runPass([&](const Port& p) { return lowerContains(p.name, q); });
  runPass([&](const Port& p) { return lowerContains(p.code, q); });
  runPass([&](const Port& p) { return lowerContains(p.country, q); });
  return result;
}

}  // namespace tw
