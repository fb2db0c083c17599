#include "core/auth/auth_service.h"

#include "core/auth/server_request.h"
#include "core/auth/server_settings.h"
#include "core/jobs/job_identity.h"
#include "core/utils/log.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"

#include <chrono>
#include <exception>

namespace tw {
namespace {

using namespace std::chrono_literals;

const QString kTag = QStringLiteral("[Auth]");

const QString kUnreachable =
    QStringLiteral("Could not reach the server. Check your internet connection and try again.");
const QString kUnexpected = QStringLiteral("Unexpected response from the server.");
const QString kNoToken = QStringLiteral("Sign-in succeeded but no token was returned. Please contact support.");
const QString kServerTrouble =
    QStringLiteral("The server is having trouble right now. Please try again in a few minutes.");

QString key(const char* name) { return QString::fromLatin1(name); }

// A member that should hold text: absent and null give an empty inner value,
// any other type gives none (an unreadable reply).
std::optional<std::optional<QString>> textField(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<QString>();
  if (!it->is_string()) return std::nullopt;
  return std::optional<QString>(QString::fromStdString(it->get<std::string>()));
}

std::optional<Json> parseObject(const QByteArray& body) {
  auto parsed = tryParseJson(std::string_view(body.constData(), size_t(body.size())));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

QString passwordFailureMessage(int status) {
  if (status == 401) return QStringLiteral("Incorrect username or password.");
  if (status == 429) return QStringLiteral("Too many login attempts. Please try again in a few minutes.");
  if (status < 500) return QStringLiteral("Login failed (%1).").arg(status);
  return kServerTrouble;
}

QString exchangeFailureMessage(int status) {
  if (status == 429) return QStringLiteral("Too many attempts. Please try again in a few minutes.");
  if (status < 500) return QStringLiteral("Sign-in failed. Please try again.");
  return kServerTrouble;
}

QByteArray jsonBody(const Json& object) { return QByteArray::fromStdString(dumpJson(object)); }

const QList<std::pair<QByteArray, QByteArray>> kJsonHeaders{{"Content-Type", "application/json"}};

// Account replies are small; a longer one is not a reply of the account
// server and is not read further.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
// An access token is sent back in every request's header and kept in the
// keyring: a longer one is refused.
constexpr qsizetype kMaxTokenBytes = 16 * 1024;

bool tokenTooLong(const std::optional<QString>& token) { return token && token->toUtf8().size() > kMaxTokenBytes; }

}  // namespace

AuthService::AuthService(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  if (!options_.secureStore) options_.secureStore = []() -> SecureStore& { return platform<SecureStore>(); };
  if (!options_.baseUrl) options_.baseUrl = &ServerSettings::accountBaseUrl;
}

AuthService::~AuthService() = default;

AuthService& AuthService::instance() {
  static AuthService* service = [] {
    auto* created = new AuthService();
    setSignedInUserIdReader([created]() { return created->signedInUserId(); });
    return created;
  }();
  return *service;
}

SecureStore& AuthService::store() const { return options_.secureStore(); }
QString AuthService::baseUrl() const { return options_.baseUrl(); }

std::optional<long long> AuthService::signedInUserId() const {
  return identity_ ? std::optional<long long>(identity_->userId) : std::nullopt;
}

void AuthService::setIdentity(std::optional<AccountIdentity> identity) {
  if (identity == identity_) return;
  identity_ = std::move(identity);
  Q_EMIT identityChanged();
}

void AuthService::syncIdentityDetails() {
  if (!identity_) return;
  setIdentity(AccountIdentity{identity_->userId, userDisplayName_, userEmail_});
}

QCoro::Task<bool> AuthService::bootstrap() {
  // Everything is read before anything is applied, so a key store that fails
  // half-way leaves the service signed out rather than half signed in.
  SecureStore& secrets = store();
  std::optional<QString> token = co_await secrets.read(key(kTokenKey));
  std::optional<QString> refreshToken = co_await secrets.read(key(kRefreshTokenKey));
  std::optional<QString> displayName = co_await secrets.read(key(kDisplayNameKey));
  std::optional<QString> email = co_await secrets.read(key(kEmailKey));
  const std::optional<QString> storedUserId = co_await secrets.read(key(kUserIdKey));
  token_ = std::move(token);
  refreshToken_ = std::move(refreshToken);
  userDisplayName_ = std::move(displayName);
  userEmail_ = std::move(email);
  std::optional<long long> userId;
  if (storedUserId) {
    bool ok = false;
    const long long value = storedUserId->toLongLong(&ok);
    if (ok) userId = value;
  }
  if (token_ && userId) setIdentity(AccountIdentity{*userId, userDisplayName_, userEmail_});
  co_return token_.has_value();
}

QCoro::Task<std::optional<QString>> AuthService::login(QString username, QString password) {
  Json body = Json::object();
  body["username"] = username.toStdString();
  body["password"] = password.toStdString();
  body["rotate"] = "1";
  co_return co_await signIn(SignInKind::Password, jsonBody(body));
}

QCoro::Task<std::optional<QString>> AuthService::exchangeCode(QString code, QString codeVerifier) {
  Json body = Json::object();
  body["code"] = code.toStdString();
  body["code_verifier"] = codeVerifier.toStdString();
  co_return co_await signIn(SignInKind::Code, jsonBody(body));
}

QCoro::Task<std::optional<QString>> AuthService::signIn(SignInKind kind, QByteArray body) {
  ServerRequest request;
  request.base = baseUrl();
  request.path = key(kind == SignInKind::Password ? kTokenPath : kExchangePath);
  request.verb = "POST";
  request.body = std::move(body);
  request.headers = kJsonHeaders;
  request.limit = 30s;
  request.maxBodyBytes = kMaxReplyBytes;
  const ServerReply reply = co_await sendServerRequest(network_, std::move(request));
  if (reply.truncated) {
    logLine(kTag, QStringLiteral("sign-in reply longer than %1 bytes").arg(kMaxReplyBytes));
    co_return kUnexpected;
  }
  if (!reply.answered) {
    logLine(kTag, QStringLiteral("sign-in request failed: %1").arg(reply.failure));
    co_return kUnreachable;
  }
  const std::optional<Json> object = parseObject(reply.body);
  if (!object) {
    logLine(kTag, QStringLiteral("sign-in answered %1 without a JSON object").arg(reply.status));
    co_return kUnexpected;
  }
  if (reply.status == 200) {
    if (auto message = co_await persistTokenResponse(*object)) co_return message;
    co_await store().remove(key(kUserIdKey));
    setIdentity(std::nullopt);
    co_await refreshIdentity();
    co_return std::nullopt;
  }
  logLine(kTag, QStringLiteral("sign-in refused with status %1").arg(reply.status));
  if (const auto message = textField(*object, "message"); message && *message) {
    const QString trimmed = (*message)->trimmed();
    if (!trimmed.isEmpty()) co_return trimmed;
  }
  co_return kind == SignInKind::Password ? passwordFailureMessage(reply.status) : exchangeFailureMessage(reply.status);
}

QCoro::Task<std::optional<QString>> AuthService::persistTokenResponse(Json reply) {
  const auto newToken = textField(reply, "token");
  const auto newRefreshToken = textField(reply, "refresh_token");
  const auto displayName = textField(reply, "user_display_name");
  const auto email = textField(reply, "user_email");
  if (!newToken || !newRefreshToken || !displayName || !email) co_return kUnexpected;
  if (tokenTooLong(*newToken) || tokenTooLong(*newRefreshToken)) {
    logLine(kTag, QStringLiteral("sign-in token longer than %1 bytes refused").arg(kMaxTokenBytes));
    co_return kUnexpected;
  }
  if (!*newToken || (*newToken)->isEmpty()) co_return kNoToken;

  SecureStore& secrets = store();
  co_await secrets.write(key(kTokenKey), **newToken);
  token_ = *newToken;
  // A reply without a refresh token, name or e-mail must not leave the
  // previous account's values behind.
  if (*newRefreshToken && !(*newRefreshToken)->isEmpty()) {
    co_await secrets.write(key(kRefreshTokenKey), **newRefreshToken);
    refreshToken_ = *newRefreshToken;
  } else {
    co_await secrets.remove(key(kRefreshTokenKey));
    refreshToken_.reset();
  }
  if (*displayName) {
    co_await secrets.write(key(kDisplayNameKey), **displayName);
  } else {
    co_await secrets.remove(key(kDisplayNameKey));
  }
  userDisplayName_ = *displayName;
  if (*email) {
    co_await secrets.write(key(kEmailKey), **email);
  } else {
    co_await secrets.remove(key(kEmailKey));
  }
  userEmail_ = *email;
  syncIdentityDetails();
  co_return std::nullopt;
}

QCoro::Task<bool> AuthService::refreshAccessToken() {
  return refreshFlight_.run([this]() { return doRefresh(); });
}

QCoro::Task<bool> AuthService::doRefresh() {
  const std::optional<QString> sent = refreshToken_;
  if (!sent || sent->isEmpty()) co_return false;
  const auto stillHeld = [this, sent]() { return refreshToken_ == sent; };

  Json body = Json::object();
  body["refresh_token"] = sent->toStdString();
  ServerRequest request;
  request.base = baseUrl();
  request.path = key(kRefreshPath);
  request.verb = "POST";
  request.body = jsonBody(body);
  request.headers = kJsonHeaders;
  request.limit = 5s;
  request.maxBodyBytes = kMaxReplyBytes;
  const ServerReply reply = co_await sendServerRequest(network_, std::move(request));
  if (!stillHeld()) {
    logLine(kTag, QStringLiteral("refresh answer dropped: the sign-in changed while it ran"));
    co_return false;
  }
  if (reply.truncated || !reply.answered) {
    logLine(
        kTag,
        QStringLiteral("refresh failed: %1").arg(reply.truncated ? QStringLiteral("reply too long") : reply.failure));
    co_return false;
  }
  if (reply.status == 401 || reply.status == 403) {
    logLine(kTag, QStringLiteral("refresh refused with status %1; signing out").arg(reply.status));
    co_await logout();
    if (revokeHandler_) revokeHandler_();
    co_return false;
  }
  if (reply.status != 200) {
    logLine(kTag, QStringLiteral("refresh answered status %1").arg(reply.status));
    co_return false;
  }
  const std::optional<Json> object = parseObject(reply.body);
  if (!object) co_return false;
  const auto newToken = textField(*object, "token");
  const auto newRefreshToken = textField(*object, "refresh_token");
  const auto displayName = textField(*object, "user_display_name");
  const auto email = textField(*object, "user_email");
  if (!newToken || !newRefreshToken || !displayName || !email) co_return false;
  if (tokenTooLong(*newToken) || tokenTooLong(*newRefreshToken)) co_return false;
  if (!*newToken || (*newToken)->isEmpty()) co_return false;

  SecureStore& secrets = store();
  co_await secrets.write(key(kTokenKey), **newToken);
  if (!stillHeld()) co_return false;
  token_ = *newToken;
  if (*newRefreshToken && !(*newRefreshToken)->isEmpty()) {
    co_await secrets.write(key(kRefreshTokenKey), **newRefreshToken);
    if (refreshToken_ != sent) co_return false;
    refreshToken_ = *newRefreshToken;
  }
  co_await updateUserInfo(*displayName, *email);
  co_return true;
}

QCoro::Task<> AuthService::updateUserInfo(std::optional<QString> displayName, std::optional<QString> email) {
  SecureStore& secrets = store();
  if (displayName && !displayName->isEmpty()) {
    co_await secrets.write(key(kDisplayNameKey), *displayName);
    userDisplayName_ = displayName;
  }
  if (email && !email->isEmpty()) {
    co_await secrets.write(key(kEmailKey), *email);
    userEmail_ = email;
  }
  syncIdentityDetails();
}

QCoro::Task<bool> AuthService::refreshIdentity() {
  if (!isSignedIn()) co_return false;
  const QString sent = *token_;
  ServerRequest request;
  request.base = baseUrl();
  request.path = key(kIdentityPath);
  request.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + sent.toUtf8()}};
  request.limit = 10s;
  request.maxBodyBytes = kMaxReplyBytes;
  const ServerReply reply = co_await sendServerRequest(network_, std::move(request));
  if (token_ != sent) {
    logLine(kTag, QStringLiteral("identity answer dropped: the sign-in changed while it ran"));
    co_return false;
  }
  if (reply.truncated || !reply.answered || reply.status != 200) {
    logLine(kTag, QStringLiteral("identity request failed: %1")
                      .arg(reply.answered ? QStringLiteral("status %1").arg(reply.status) : reply.failure));
    co_return false;
  }
  const std::optional<Json> object = parseObject(reply.body);
  if (!object) co_return false;
  const std::optional<long long> userId = jsonInt(*object, "user_id");
  const auto displayName = textField(*object, "display_name");
  const auto email = textField(*object, "email");
  if (!userId || !displayName || !email) {
    logLine(kTag, QStringLiteral("identity reply unreadable"));
    co_return false;
  }
  co_await store().write(key(kUserIdKey), QString::number(*userId));
  if (token_ != sent) co_return false;
  co_await updateUserInfo(*displayName, *email);
  setIdentity(AccountIdentity{*userId, userDisplayName_, userEmail_});
  co_return true;
}

QCoro::Task<> AuthService::logout() {
  // The sign-in held in memory ends even when the key store refuses to forget
  // a key: the first such failure is passed on after that, so the caller can
  // say that the stored sign-in is still there.
  SecureStore& secrets = store();
  std::exception_ptr failure;
  for (const char* name : {kTokenKey, kRefreshTokenKey, kDisplayNameKey, kEmailKey, kUserIdKey}) {
    try {
      co_await secrets.remove(key(name));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  token_.reset();
  refreshToken_.reset();
  userDisplayName_.reset();
  userEmail_.reset();
  setIdentity(std::nullopt);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tw
