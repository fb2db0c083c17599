#pragma once
// Secure storage in the desktop keyring (Secret Service / KWallet through
// qtkeychain), with no clear-text fallback. When no keyring answers, values
// are kept in memory for this session only, and one line says so.

#include "platform/secure_store.h"
#include "platform/session_only_secrets.h"

#include <QHash>

namespace tw {

class KeychainSecureStore final : public SecureStore, public SessionOnlySecrets {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("Tidewick"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  bool usingMemory() const { return memoryOnly_; }
  bool keepsSecretsForThisSessionOnly() const override { return memoryOnly_; }

 private:
  void fallBackToMemory(const QString& reason);

  QString service_;
  bool memoryOnly_ = false;
  QHash<QString, QString> memory_;
};

}  // namespace tw
