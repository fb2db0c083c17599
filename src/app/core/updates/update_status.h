#pragma once
// What the update check found, as the hub's banner and the settings tile
// show it.

#include <QMetaType>
#include <QString>

#include <optional>

namespace tw {

enum class UpdateState { unknown, upToDate, updateAvailable, checkFailed };

struct UpdateStatus {
  UpdateState state = UpdateState::unknown;
  std::optional<QString> current;  // this program's version
  // Only an available update carries these.
  std::optional<QString> remote;
  std::optional<QString> url;
  std::optional<QString> notes;

  bool operator==(const UpdateStatus&) const = default;
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::UpdateStatus)
