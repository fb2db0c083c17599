#include "platform/ini_preferences_store.h"

#include <QStandardPaths>

namespace tw {
namespace {

// Values are stored with a type prefix so that a string "12" and an integer
// 12 never read as each other.
const QString kStr = QStringLiteral("s:");
const QString kInt = QStringLiteral("i:");
const QString kBool = QStringLiteral("b:");

}  // namespace

IniPreferencesStore::IniPreferencesStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

QString IniPreferencesStore::defaultPath() {
  const QString env = qEnvironmentVariable("TIDEWICK_PREFERENCES_FILE");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Tidewick/preferences.ini");
}

std::optional<QString> IniPreferencesStore::getString(const QString& key) const {
  const QString raw = settings_->value(key).toString();
  if (!raw.startsWith(kStr)) return std::nullopt;
  return raw.mid(kStr.size());
}

std::optional<long long> IniPreferencesStore::getInt(const QString& key) const {
  const QString raw = settings_->value(key).toString();
  if (!raw.startsWith(kInt)) return std::nullopt;
  bool ok = false;
  const long long v = raw.mid(kInt.size()).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<bool> IniPreferencesStore::getBool(const QString& key) const {
  const QString raw = settings_->value(key).toString();
  if (raw == kBool + QLatin1String("true")) return true;
  if (raw == kBool + QLatin1String("false")) return false;
  return std::nullopt;
}

bool IniPreferencesStore::store(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool IniPreferencesStore::setString(const QString& key, const QString& value) { return store(key, kStr + value); }
bool IniPreferencesStore::setInt(const QString& key, long long value) {
  return store(key, kInt + QString::number(value));
}
bool IniPreferencesStore::setBool(const QString& key, bool value) {
  return store(key, kBool + (value ? QStringLiteral("true") : QStringLiteral("false")));
}

bool IniPreferencesStore::remove(const QString& key) {
  settings_->remove(key);
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool IniPreferencesStore::contains(const QString& key) const { return settings_->contains(key); }

QStringList IniPreferencesStore::keys() const { return settings_->allKeys(); }

}  // namespace tw
