#pragma once
// The slugs of a list of cargoes, in order: what the stowage factor tests
// compare lists by.

#include "modules/tools/stowage_factors/stowage_cargo.h"

#include <QList>
#include <QStringList>

namespace tw::test {

inline QStringList slugs(const QList<stowage_factors::StowageCargo>& cargoes) {
  QStringList out;
  for (const stowage_factors::StowageCargo& c : cargoes) out.append(c.slug());
  return out;
}

}  // namespace tw::test
