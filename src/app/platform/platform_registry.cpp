#include "platform/platform_registry.h"

namespace tw {

PlatformRegistry& PlatformRegistry::instance() {
  static PlatformRegistry registry;
  return registry;
}

QStringList PlatformRegistry::channels() const {
  std::lock_guard lock(mutex_);
  return order_;
}

void PlatformRegistry::clear() {
  std::lock_guard lock(mutex_);
  services_.clear();
  order_.clear();
}

void PlatformRegistry::addChannel(const QString& channel, std::shared_ptr<void> service) {
  std::lock_guard lock(mutex_);
  const std::string key = channel.toStdString();
  if (!services_.count(key)) order_ << channel;
  services_[key] = std::move(service);
}

std::shared_ptr<void> PlatformRegistry::lookup(const QString& channel) const {
  std::lock_guard lock(mutex_);
  auto it = services_.find(channel.toStdString());
  if (it == services_.end() || !it->second) throw MissingPlatformService(channel);
  return it->second;
}

}  // namespace tw
