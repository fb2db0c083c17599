#pragma once
// The surveyor's sign-in with the account server: the access token every
// bearer-token client sends, the refresh token, the account's display name and
// e-mail, and the account identity whose user id owns new jobs and decides
// what cloud sync handles.
//
// State lives in memory and in secure storage (keys below), so a sign-in
// survives restarts. Everything runs on the user-interface thread; the only
// shared request is the one in-flight refresh.
//
// A refresh applies its outcome only while the refresh token it was sent with
// is still the one held: an answer that arrives after a sign-out, or after a
// sign-in as another account, changes nothing and answers false. Likewise an
// identity answer is dropped when the access token changed meanwhile.

#include "core/async/single_flight.h"
#include "core/auth/account_identity.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class SecureStore;
struct ServerReply;

class AuthService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTokenKey = "tidewick.jwt";
  static constexpr const char* kRefreshTokenKey = "tidewick.refreshToken";
  static constexpr const char* kDisplayNameKey = "tidewick.userDisplayName";
  static constexpr const char* kEmailKey = "tidewick.userEmail";
  static constexpr const char* kUserIdKey = "tidewick.userId";

  static constexpr const char* kTokenPath = "/wp-json/tidewick/v1/auth/token";
  static constexpr const char* kExchangePath = "/wp-json/tidewick/v1/auth/exchange";
  static constexpr const char* kRefreshPath = "/wp-json/tidewick/v1/auth/refresh";
  static constexpr const char* kIdentityPath = "/wp-json/tidewick/v1/auth/me";

  struct Options {
    // Where secrets are kept; by default the platform's secure store, looked
    // up on every use.
    std::function<SecureStore&()> secureStore;
    // The account server's base address; by default ServerSettings.
    std::function<QString()> baseUrl;
  };

  explicit AuthService(Options options = {}, QObject* parent = nullptr);
  ~AuthService() override;

  // The one program-wide service, created on first use and never freed. It
  // installs itself as the reader of the signed-in user id (job_identity.h).
  static AuthService& instance();

  // Loads the stored sign-in; true when an access token is stored (an empty
  // one counts).
  QCoro::Task<bool> bootstrap();
  // None on success, else the message to show.
  QCoro::Task<std::optional<QString>> login(QString username, QString password);
  QCoro::Task<std::optional<QString>> exchangeCode(QString code, QString codeVerifier);
  // True when a new access token is held. Concurrent callers share one
  // request. A 401 or 403 signs out and runs the revoke handler.
  QCoro::Task<bool> refreshAccessToken();
  // Keeps a non-empty display name and a non-empty e-mail; none or empty
  // leaves the held value.
  QCoro::Task<> updateUserInfo(std::optional<QString> displayName, std::optional<QString> email);
  // Fetches the identity for the held access token; true when it was fetched.
  QCoro::Task<bool> refreshIdentity();
  // Removes the stored keys and ends the sign-in in memory; the sign-in in
  // memory ends even when a key cannot be removed, and that failure is then
  // passed on.
  QCoro::Task<> logout();

  const std::optional<QString>& token() const { return token_; }
  const std::optional<QString>& refreshToken() const { return refreshToken_; }
  const std::optional<QString>& userDisplayName() const { return userDisplayName_; }
  const std::optional<QString>& userEmail() const { return userEmail_; }
  const std::optional<AccountIdentity>& identity() const { return identity_; }
  std::optional<long long> signedInUserId() const;
  // An access token is held (an empty one means signed out).
  bool isSignedIn() const { return token_ && !token_->isEmpty(); }

  // Run after a refresh was answered 401 or 403 and the account was signed
  // out: the application returns to the hub unless the sign-in screen, the
  // splash screen or the hub is already on top.
  void setRevokeHandler(std::function<void()> handler) { revokeHandler_ = std::move(handler); }

 Q_SIGNALS:
  // The identity's value changed (none, another account, or other name or
  // e-mail of the same account).
  void identityChanged();

 private:
  enum class SignInKind { Password, Code };

  SecureStore& store() const;
  QString baseUrl() const;
  QCoro::Task<std::optional<QString>> signIn(SignInKind kind, QByteArray body);
  // The tokens, name and e-mail of a sign-in reply; a message when the reply
  // carries no usable token (then nothing is stored).
  QCoro::Task<std::optional<QString>> persistTokenResponse(Json reply);
  QCoro::Task<bool> doRefresh();
  void setIdentity(std::optional<AccountIdentity> identity);
  // Applies the held name and e-mail to a held identity.
  void syncIdentityDetails();

  Options options_;
  QNetworkAccessManager network_;
  SingleFlight<bool> refreshFlight_;
  std::function<void()> revokeHandler_;

  std::optional<QString> token_;
  std::optional<QString> refreshToken_;
  std::optional<QString> userDisplayName_;
  std::optional<QString> userEmail_;
  std::optional<AccountIdentity> identity_;
};

}  // namespace tw
