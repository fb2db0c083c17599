#pragma once
// Facts about this computer and this build of the program.

#include <QString>

namespace tw {

class DeviceInfo {
 public:
  static constexpr const char* kChannel = "tidewick/device_info";
  virtual ~DeviceInfo() = default;
  // The computer's name; "Linux" when the system gives none.
  virtual QString computerName() const = 0;
};

class PackageInfo {
 public:
  static constexpr const char* kChannel = "tidewick/package_info";
  virtual ~PackageInfo() = default;
  virtual QString version() const = 0;      // "2.3.0"
  virtual QString buildNumber() const = 0;  // "41"

  // "2.3.0+41" (crash log viewer) and "2.3.0 (41)" (settings).
  QString versionPlusBuild() const { return version() + QLatin1Char('+') + buildNumber(); }
  QString versionWithBuild() const { return version() + QStringLiteral(" (") + buildNumber() + QLatin1Char(')'); }
};

}  // namespace tw
