#pragma once
// This computer's name and this build's version, as the host registers them.

#include "platform/device_info.h"

namespace tw {

class SystemDeviceInfo final : public DeviceInfo {
 public:
  QString computerName() const override;
};

class BuildPackageInfo final : public PackageInfo {
 public:
  QString version() const override;
  QString buildNumber() const override;
};

}  // namespace tw
