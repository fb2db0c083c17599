#pragma once
// Small named settings that survive restarts (company profile, sync switches,
// the update check's memory, server addresses). Reads and writes are
// immediate; writes are flushed to disk before they return.

#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class PreferencesStore {
 public:
  static constexpr const char* kChannel = "tidewick/preferences";
  virtual ~PreferencesStore() = default;

  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<long long> getInt(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual bool setString(const QString& key, const QString& value) = 0;
  virtual bool setInt(const QString& key, long long value) = 0;
  virtual bool setBool(const QString& key, bool value) = 0;
  virtual bool remove(const QString& key) = 0;
  virtual bool contains(const QString& key) const = 0;
  virtual QStringList keys() const = 0;
};

}  // namespace tw
