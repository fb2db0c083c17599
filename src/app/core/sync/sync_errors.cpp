#include "core/sync/sync_errors.h"

namespace tw {

SyncException::SyncException(const char* kind, QString detail)
    : std::runtime_error(QStringLiteral("%1: %2").arg(QLatin1String(kind), detail).toStdString()),
      kind_(kind),
      detail_(std::move(detail)) {}

SyncConflict::SyncConflict(long long version, std::optional<QString> hash, std::optional<QString> updated_at,
                           std::optional<QString> device_label, std::optional<QString> deleted_at)
    : SyncException("SyncConflict", QStringLiteral("conflict at server version %1").arg(version)),
      version(version),
      hash(std::move(hash)),
      updated_at(std::move(updated_at)),
      device_label(std::move(device_label)),
      deleted_at(std::move(deleted_at)) {}

SyncConflict SyncConflict::fromJson(const Json& object) {
  long long version = 0;
  const auto it = object.find("version");
  if (it != object.end() && !it->is_null()) version = syncRequiredInt(object, "version");
  return SyncConflict(version, syncOptionalText(object, "hash"), syncOptionalText(object, "updated_at"),
                      syncOptionalText(object, "device_label"), syncOptionalText(object, "deleted_at"));
}

SyncReplyFormatError::SyncReplyFormatError(const QString& message)
    : std::runtime_error(QStringLiteral("malformed sync reply: %1").arg(message).toStdString()) {}

std::optional<QString> syncOptionalText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw SyncReplyFormatError(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
  return QString::fromStdString(it->get<std::string>());
}

long long syncRequiredInt(const Json& object, const char* key) {
  const std::optional<long long> value = jsonInt(object, key);
  if (!value) throw SyncReplyFormatError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
  return *value;
}

}  // namespace tw
