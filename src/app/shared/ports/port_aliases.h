#pragma once
// Old and alternative port names, lower-case, and the code of the port each
// one means ("leghorn" -> "ITLIV").

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

struct PortAlias {
  QString alias;
  QString code;
};

// The 30 aliases, in table order.
const QList<PortAlias>& portAliases();

// The inverse table, built once: code -> its aliases in table order
// ("WPI28370" -> "saint petersburg", "st petersburg"). Codes are compared
// case-sensitively.
const QHash<QString, QStringList>& aliasKeysByCode();

}  // namespace tw
