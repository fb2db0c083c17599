#pragma once
// The named channels through which the program reaches its native services.
//
// The host registers one implementation per channel at start; tests register
// in-memory fakes. Services exchange plain values (QString, QByteArray,
// structs) and keep no objects of the caller. Asking for a channel nobody
// registered throws MissingPlatformService, which reaches the error hooks.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tw {

class MissingPlatformService : public std::logic_error {
 public:
  explicit MissingPlatformService(const QString& channel)
      : std::logic_error("No platform service is registered on channel \"" + channel.toStdString() + "\"") {}
};

class PlatformRegistry {
 public:
  static PlatformRegistry& instance();

  // Registers (or replaces) the service on its channel, S::kChannel.
  template <typename S>
  void add(std::shared_ptr<S> service) {
    addChannel(QString::fromLatin1(S::kChannel), std::static_pointer_cast<void>(std::move(service)));
  }

  template <typename S>
  S& get() const {
    return *static_cast<S*>(lookup(QString::fromLatin1(S::kChannel)).get());
  }

  template <typename S>
  std::shared_ptr<S> shared() const {
    return std::static_pointer_cast<S>(lookup(QString::fromLatin1(S::kChannel)));
  }

  template <typename S>
  bool has() const {
    std::lock_guard lock(mutex_);
    return services_.count(QString::fromLatin1(S::kChannel).toStdString()) > 0;
  }

  // Channel names in the order they were first registered.
  QStringList channels() const;
  void clear();

 private:
  void addChannel(const QString& channel, std::shared_ptr<void> service);
  std::shared_ptr<void> lookup(const QString& channel) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<void>> services_;
  QStringList order_;
};

// Shorthand for PlatformRegistry::instance().get<S>().
template <typename S>
S& platform() {
  return PlatformRegistry::instance().get<S>();
}

}  // namespace tw
