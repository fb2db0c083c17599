#pragma once
// The update host's manifest: one entry per platform key, each with the
// newest version, its download address and optional release notes.

#include "core/utils/json.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tw {

struct UpdateEntry {
  QString version;
  QString url;
  std::optional<QString> notes;

  bool operator==(const UpdateEntry&) const = default;
};

class UpdateManifest {
 public:
  // This build's platform key.
  static constexpr const char* kPlatformKey = "linux";

  // None when the body is not JSON or not a JSON object.
  static std::optional<UpdateManifest> parse(const QByteArray& body);
  // Members whose value is not an object, or whose "version" or "url" is not
  // text or blank, are left out. Texts are trimmed; blank or non-text notes
  // are none.
  static UpdateManifest fromJson(const Json& object);

  std::optional<UpdateEntry> entry(const QString& platformKey) const;
  std::optional<UpdateEntry> forPlatform() const { return entry(QString::fromLatin1(kPlatformKey)); }
  const std::map<QString, UpdateEntry>& entries() const { return entries_; }

 private:
  std::map<QString, UpdateEntry> entries_;
};

}  // namespace tw
