#pragma once
// Preferences in an INI file (QSettings). The file is
// $TIDEWICK_PREFERENCES_FILE when set, else the user's config folder +
// "/Tidewick/preferences.ini".

#include "platform/preferences_store.h"

#include <QSettings>

#include <memory>

namespace tw {

class IniPreferencesStore final : public PreferencesStore {
 public:
  explicit IniPreferencesStore(const QString& filePath = defaultPath());
  static QString defaultPath();

  std::optional<QString> getString(const QString& key) const override;
  std::optional<long long> getInt(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  bool setString(const QString& key, const QString& value) override;
  bool setInt(const QString& key, long long value) override;
  bool setBool(const QString& key, bool value) override;
  bool remove(const QString& key) override;
  bool contains(const QString& key) const override;
  QStringList keys() const override;

 private:
  bool store(const QString& key, const QVariant& value);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace tw
