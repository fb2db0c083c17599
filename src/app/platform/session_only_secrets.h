#pragma once
// Said by a secure store that may have had to keep its values in memory: true
// once no keyring answered, so a sign-in lasts only until the program closes.

namespace tw {

class SessionOnlySecrets {
 public:
  virtual ~SessionOnlySecrets() = default;
  virtual bool keepsSecretsForThisSessionOnly() const = 0;
};

// What store says of itself; false for a store that is always a keyring.
template <typename Store>
bool keepsSecretsForThisSessionOnly(const Store& store) {
  const auto* said = dynamic_cast<const SessionOnlySecrets*>(&store);
  return said && said->keepsSecretsForThisSessionOnly();
}

}  // namespace tw
