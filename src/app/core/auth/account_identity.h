#pragma once
// The signed-in account as the account server knows it.

#include <QString>

#include <optional>

namespace tw {

struct AccountIdentity {
  long long userId = 0;
  std::optional<QString> displayName;
  std::optional<QString> email;

  bool operator==(const AccountIdentity&) const = default;
};

}  // namespace tw
