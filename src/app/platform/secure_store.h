#pragma once
// Secrets (account tokens, the account's name and e-mail) in the system
// keyring. Where no keyring answers, values live in memory for this session
// only; they are never written to a clear-text file.

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tw {

class SecureStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SecureStore {
 public:
  static constexpr const char* kChannel = "tidewick/secure_storage";
  virtual ~SecureStore() = default;

  // None when the key holds nothing. Throws SecureStoreError when the store
  // cannot be read.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Throws SecureStoreError when the value could not be kept.
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Removing a missing key succeeds. Throws SecureStoreError on failure.
  virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace tw
