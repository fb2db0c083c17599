#include "core/updates/update_manifest.h"

namespace tw {
namespace {

std::optional<QString> trimmedText(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray& body) {
  const auto parsed = tryParseJson(std::string_view(body.constData(), size_t(body.size())));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return fromJson(*parsed);
}

UpdateManifest UpdateManifest::fromJson(const Json& object) {
  UpdateManifest manifest;
  if (!object.is_object()) return manifest;
  for (const auto& [name, value] : object.items()) {
    if (!value.is_object()) continue;
    auto version = trimmedText(value, "version");
    auto url = trimmedText(value, "url");
    if (!version || !url) continue;
    manifest.entries_[QString::fromStdString(name)] = UpdateEntry{*version, *url, trimmedText(value, "notes")};
  }
  return manifest;
}

std::optional<UpdateEntry> UpdateManifest::entry(const QString& platformKey) const {
  const auto it = entries_.find(platformKey);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tw
