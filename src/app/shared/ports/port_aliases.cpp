#include "shared/ports/port_aliases.h"

namespace tw {

const QList<PortAlias>& portAliases() {
  static const QList<PortAlias> table = {
      {QStringLiteral("dubai"), QStringLiteral("AEDXB")},
      {QStringLiteral("abu dhabi"), QStringLiteral("AEAUH")},
      {QStringLiteral("jeddah"), QStringLiteral("SAJED")},
      {QStringLiteral("naples"), QStringLiteral("ITNAP")},
      {QStringLiteral("genoa"), QStringLiteral("ITGOA")},
      {QStringLiteral("venice"), QStringLiteral("ITVCE")},
      {QStringLiteral("leghorn"), QStringLiteral("ITLIV")},
      {QStringLiteral("lisbon"), QStringLiteral("PTLIS")},
      {QStringLiteral("piraeus"), QStringLiteral("GRPIR")},
      {QStringLiteral("salonica"), QStringLiteral("GRSKG")},
      {QStringLiteral("constantinople"), QStringLiteral("TRIST")},
      {QStringLiteral("smyrna"), QStringLiteral("TRIZM")},
      {QStringLiteral("algiers"), QStringLiteral("DZALG")},
      {QStringLiteral("gothenburg"), QStringLiteral("SEGOT")},
      {QStringLiteral("copenhagen"), QStringLiteral("DKCPH")},
      {QStringLiteral("danzig"), QStringLiteral("PLGDN")},
      {QStringLiteral("dunkirk"), QStringLiteral("FRDKK")},
      {QStringLiteral("odessa"), QStringLiteral("UAODS")},
      {QStringLiteral("saint petersburg"), QStringLiteral("WPI28370")},
      {QStringLiteral("st petersburg"), QStringLiteral("WPI28370")},
      {QStringLiteral("archangel"), QStringLiteral("RUARH")},
      {QStringLiteral("kolkata"), QStringLiteral("INCCU")},
      {QStringLiteral("yangon"), QStringLiteral("MMRGN")},
      {QStringLiteral("saigon"), QStringLiteral("VNSGN")},
      {QStringLiteral("pusan"), QStringLiteral("KRPUS")},
      {QStringLiteral("canton"), QStringLiteral("CNGGZ")},
      {QStringLiteral("amoy"), QStringLiteral("CNXMG")},
      {QStringLiteral("foochow"), QStringLiteral("CNFZH")},
      {QStringLiteral("dairen"), QStringLiteral("CNDAL")},
      {QStringLiteral("tientsin"), QStringLiteral("CNTXG")},
  };
  return table;
}

const QHash<QString, QStringList>& aliasKeysByCode() {
  static const QHash<QString, QStringList> byCode = [] {
    QHash<QString, QStringList> map;
    for (const PortAlias& row : portAliases()) map[row.code].append(row.alias);
    return map;
  }();
  return byCode;
}

}  // namespace tw
