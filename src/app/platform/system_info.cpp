#include "platform/system_info.h"

#include <QSysInfo>

namespace tw {

QString SystemDeviceInfo::computerName() const {
  const QString name = QSysInfo::machineHostName().trimmed();
  return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString BuildPackageInfo::version() const { return QStringLiteral(TIDEWICK_VERSION); }
QString BuildPackageInfo::buildNumber() const { return QStringLiteral(TIDEWICK_BUILD_NUMBER); }

}  // namespace tw
